#include "cli/outputs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "cli/file_io.h"
#include "files/hobeta.h"
#include "files/names.h"

namespace kelmarin::cli {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string CanonicalKey(const std::string& path) {
  std::error_code error;
  const fs::path canonical = fs::weakly_canonical(fs::path(path), error);
  return error ? path : canonical.string();
}

}  // namespace

std::string FormatExtension(ScreenFormat format) { return format == ScreenFormat::Hobeta ? "$c" : "scr"; }

std::optional<ScreenFormat> FormatOfPath(const std::string& path) {
  const std::optional<std::string> ext = ExtensionPart(path);
  if (!ext) return std::nullopt;
  const std::string lower = Lower(*ext);
  if (lower == "scr") return ScreenFormat::Plain;
  if (lower == "$c") return ScreenFormat::Hobeta;
  return std::nullopt;
}

std::optional<ScreenFormat> FormatNamed(const std::string& name) {
  if (name == "scr") return ScreenFormat::Plain;
  if (name == "hobeta") return ScreenFormat::Hobeta;
  return std::nullopt;
}

std::vector<std::uint8_t> ScreenFileBytes(ScreenFormat format, const ScreenImage& screen, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (format == ScreenFormat::Hobeta) {
    const HobetaHeader header = BuildHobetaHeader(path);
    bytes.assign(header.begin(), header.end());
  }
  bytes.insert(bytes.end(), screen.begin(), screen.end());
  return bytes;
}

std::string OutputPlan::In(const std::string& name) const { return (fs::path(path) / name).string(); }

bool PlanOutput(const std::string& output, std::size_t results, OutputPlan& plan, std::string& error,
                bool severalAlways) {
  if (output.empty()) throw UsageError("-o needs the name of a file or a folder");
  std::error_code code;
  const fs::file_status status = fs::status(fs::path(output), code);
  const bool isFolder = status.type() == fs::file_type::directory;
  const bool exists = status.type() != fs::file_type::not_found;
  const bool several = results > 1 || severalAlways;
  plan.path = output;
  plan.folder = isFolder || several || (!output.empty() && output.back() == '/');
  if (!plan.folder) return true;
  if (exists && !isFolder) throw UsageError("-o " + output + " is a file; for several results it must name a folder");
  if (!exists && !fs::create_directories(fs::path(output), code)) {
    error = "cannot make the folder: " + code.message();
    return false;
  }
  return true;
}

ScreenTarget TargetFor(const OutputPlan& plan, const ScreenInput& input, std::optional<ScreenFormat> to,
                       FolderFormat rule) {
  ScreenTarget target;
  if (!plan.folder) {
    target.format = to ? *to : FormatOfPath(plan.path).value_or(ScreenFormat::Plain);
    target.path = to ? EnsureExtension(plan.path, FormatExtension(*to)) : plan.path;
    return target;
  }
  if (to) {
    target.format = *to;
  } else if (input.kind == InputKind::PlainFile) {
    target.format = rule == FolderFormat::Other ? ScreenFormat::Hobeta : ScreenFormat::Plain;
  } else if (input.kind == InputKind::HobetaFile) {
    target.format = rule == FolderFormat::Other ? ScreenFormat::Plain : ScreenFormat::Hobeta;
  } else {
    target.format = ScreenFormat::Plain;
  }
  target.path = plan.In(input.ownName + "." + FormatExtension(target.format));
  return target;
}

void RequireKnownFormat(const OutputPlan& plan, std::optional<ScreenFormat> to) {
  if (!plan.folder && !to && !FormatOfPath(plan.path))
    throw UsageError("cannot tell the format of " + plan.path + ": name it .scr or .$c, or give --to scr|hobeta");
}

bool OutputWriter::Write(const std::string& what, const std::string& path,
                         std::initializer_list<std::span<const std::uint8_t>> parts) {
  for (const std::string& input : inputs_) {
    if (SameFile(path, input)) {
      run_.Fail(what, path + " is an input; it is changed only with --in-place");
      return false;
    }
  }
  const std::string key = CanonicalKey(path);
  if (written_.count(key) != 0) {
    run_.Fail(what, path + " was written already by an earlier input of this run");
    return false;
  }
  std::string error;
  if (!WriteWholeFile(path, parts, error)) {
    run_.Fail(what, path + " " + error);
    return false;
  }
  written_.insert(key);
  return true;
}

}  // namespace kelmarin::cli
