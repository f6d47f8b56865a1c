// The help texts that name the screen formats, made from their table so
// that a new format shows up in every command's help.
#include "cli/commands.h"
#include "files/formats.h"

namespace kelmarin::cli {

std::string ScreenInputHelp() {
  const std::string files = JoinedFormats(
      [](const ScreenFormat& f) { return "a " + std::to_string(f.fileSize()) + "-byte " + std::string(f.noun); }, ", ");
  const std::string sizes = JoinedFormats([](const ScreenFormat& f) { return std::to_string(f.fileSize()); });
  return "A screen is " + files +
         ", or an entry of a TRD image or an SCL archive written IMAGE:NAME (trailing blanks optional, NAME.T to "
         "give its type) or IMAGE:#N (catalogue index from 0); an entry gives the 6912 bytes from its first "
         "sector, and fails when the file ends inside its own sectors. IMAGE:#* is every entry and IMAGE:PATTERN (*, ? "
         "and [...] as the shell has them, quoted against it: game.trd:'LOAD*') the live entries whose NAME or NAME.T "
         "it matches. - as a screen reads standard input (" +
         sizes + " bytes), and -o - writes one result to standard output.";
}

std::string ToOptionValues() {
  return JoinedFormats([](const ScreenFormat& f) { return std::string(f.toName); });
}

CLI::Validator ToOptionCheck() { return CLI::IsMember(FormatToNames()); }

}  // namespace kelmarin::cli
