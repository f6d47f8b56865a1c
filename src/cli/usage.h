// What kelmarin-cli adds to every command's command line: the options all
// of them take (--quiet, and --force-terminal where a result can go to
// standard output), and the check of the command words, which names a word
// that is no command and the command it comes nearest to.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace kelmarin::cli {

// Adds the common options to every command that has no commands below it,
// bound to TheCommonOptions() (cli/run.h), which is reset first.
void AddCommonOptions(CLI::App& app);

// Follows the command words of argv down the commands of app; throws
// UsageError for a word where a command belongs that names none, and for a
// command that needs one below it and has none. Options end the walk: they
// are the parser's to judge.
void CheckCommandWords(const CLI::App& app, int argc, char** argv);

// The name nearest to word, counting one edit per letter put in, left out,
// changed or swapped with its neighbour; empty when even the nearest needs
// more than a third of its letters changed, and the word is no prefix of it.
std::string NearestName(std::string_view word, const std::vector<std::string>& names);

}  // namespace kelmarin::cli
