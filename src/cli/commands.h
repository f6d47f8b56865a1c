// The subcommands of kelmarin-cli. Each adds itself to the application with
// its options and help, and on being parsed sets the action main runs.
#pragma once

#include <CLI/CLI.hpp>

#include "cli/run.h"

namespace kelmarin::cli {

void AddInfoCommand(CLI::App& app, CommandAction& action);
void AddRenderCommand(CLI::App& app, CommandAction& action);
void AddConvertCommand(CLI::App& app, CommandAction& action);
void AddApplyCommand(CLI::App& app, CommandAction& action);
void AddTrdCommand(CLI::App& app, CommandAction& action);
void AddSclCommand(CLI::App& app, CommandAction& action);
void AddImportCommand(CLI::App& app, CommandAction& action);

// Help text shared by the commands that read screens.
inline constexpr const char* kScreenInputHelp =
    "A screen is a 6912-byte screen file, a 6929-byte Hobeta file, or an entry of a TRD image or an SCL "
    "archive written IMAGE:NAME (trailing blanks optional, NAME.T to give its type) or IMAGE:#N (catalogue "
    "index from 0); an entry gives the 6912 bytes from its first sector, and fails when the file ends inside "
    "its own sectors. - as a screen reads standard input (6912 or 6929 bytes), and -o - writes one result to "
    "standard output.";

inline constexpr const char* kExitStatusHelp =
    "Exit status: 0 on success, 1 when any input failed (the others are still done), 2 on a usage error.";

}  // namespace kelmarin::cli
