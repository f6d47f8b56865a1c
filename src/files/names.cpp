#include "files/names.h"

#include "model/bytes.h"

namespace kelmarin {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

std::string EnsureExtension(std::string_view name, std::string_view ext) {
  const std::size_t tailLength = name.size() <= ext.size() ? name.size() : ext.size() + 1;
  const std::string_view tail = name.substr(name.size() - tailLength);
  std::string wanted = ".";
  wanted += ext;
  bool same = tail.size() == wanted.size();
  for (std::size_t i = 0; same && i < tail.size(); ++i) same = LowerAscii(tail[i]) == wanted[i];
  std::string result(name);
  if (!same) result += wanted;
  return result;
}

std::optional<std::string> ExtensionPart(std::string_view name) {
  // Walk back from the last character down to the second one; a blank or a
  // folder separator met before a dot means the name has no extension.
  for (std::size_t i = name.size(); i-- > 1;) {
    const char c = name[i];
    if (c == ' ' || IsSeparator(c)) return std::nullopt;
    if (c == '.') {
      if (IsSeparator(name[i - 1])) return std::nullopt;
      return std::string(name.substr(i + 1));
    }
  }
  return std::nullopt;
}

std::string WithoutExtension(std::string_view name) {
  const std::optional<std::string> ext = ExtensionPart(name);
  if (!ext) return std::string(name);
  return std::string(name.substr(0, name.size() - ext->size() - 1));
}

}  // namespace kelmarin
