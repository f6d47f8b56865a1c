// Why the command line loaded nothing. The window shows nothing for it (an
// empty editor is what such a start gives), so the program prints this one
// line on standard error: a typo then reads differently from a wrong format.
#pragma once

#include <cstddef>
#include <string>

namespace kelmarin {

// For a command line of `count` arguments, count > 1.
std::string ArgumentCountRefusal(std::size_t count);

// For the one argument `path` that neither loaded as a screen nor listed as
// a disk image or archive: "<path>: <reason>", with control bytes of the
// path written as \xNN so the note stays one line.
std::string StartupFileRefusal(const std::string& path);

}  // namespace kelmarin
