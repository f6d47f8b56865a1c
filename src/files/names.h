// The two file-name rules of saving: making sure a name carries an extension,
// and finding the extension a name has (used to name the split export files).
// Names are handled as bytes; the extensions involved are plain ASCII.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelmarin {

// The name with "." + ext appended, unless its last characters already are
// "." + ext in any letter case. ext is given in lower case without the dot.
std::string EnsureExtension(std::string_view name, std::string_view ext);

// The extension of a name: the text after its final dot (empty when the dot
// is the last character), or nullopt when the name has none. The dot must
// lie in the last path component, not at its start (".profile" has none),
// not at the very start of the name, and with no blank after it ("a.b c").
std::optional<std::string> ExtensionPart(std::string_view name);

// The name without the extension ExtensionPart finds and the dot before it;
// the whole name when it has none.
std::string WithoutExtension(std::string_view name);

}  // namespace kelmarin
