// The subcommands of kelmarin-cli. Each adds itself to the application with
// its options and help, and on being parsed sets the action main runs.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "cli/run.h"

namespace kelmarin::cli {

void AddInfoCommand(CLI::App& app, CommandAction& action);
void AddRenderCommand(CLI::App& app, CommandAction& action);
void AddConvertCommand(CLI::App& app, CommandAction& action);
void AddApplyCommand(CLI::App& app, CommandAction& action);
void AddTrdCommand(CLI::App& app, CommandAction& action);
void AddSclCommand(CLI::App& app, CommandAction& action);
void AddTapeCommand(CLI::App& app, CommandAction& action);
void AddImportCommand(CLI::App& app, CommandAction& action);
void AddExportCommand(CLI::App& app, CommandAction& action);
void AddSnapCommand(CLI::App& app, CommandAction& action);

// The list and get subcommands of a container command (trd, scl, snap).
enum class ArchiveKind;
void AddListCommand(CLI::App& parent, CommandAction& action, ArchiveKind kind);
void AddGetCommand(CLI::App& parent, CommandAction& action, ArchiveKind kind);
// Puts the screens of pairs (ENTRY SCREEN ...) into file's entries in memory
// and writes the file once; a pair that fails is reported, the others go in.
int RunContainerPut(const std::string& file, const std::vector<std::string>& pairs, ArchiveKind kind, Run& run);

// Help text shared by the commands that read screens; the screen formats'
// sizes are the table's (files/formats.h).
std::string ScreenInputHelp();

// --to's values as help names them ("scr or hobeta"), and its check.
std::string ToOptionValues();
CLI::Validator ToOptionCheck();

inline constexpr const char* kExitStatusHelp =
    "Exit status: 0 on success, 1 when any input failed (the others are still done), 2 on a usage error.";

}  // namespace kelmarin::cli
