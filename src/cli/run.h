// The frame of one run of the command-line tool: exit statuses, usage errors
// found after parsing, the one-line failure reports on stderr, and the
// progress bar shown on a terminal while many inputs are worked through.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string_view>

namespace kelmarin::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // an input failed; the others were still done
inline constexpr int kExitUsage = 2;

inline constexpr std::string_view kProgramName = "kelmarin-cli";

// A command line that parses but cannot be carried out (a missing -o, an
// unknown operation); thrown before anything is read or written.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A bar on stderr, drawn only when stderr is a terminal, the work has more
// than one item and has taken longer than a moment.
class Progress {
 public:
  Progress();
  void Start(std::size_t total);
  void Step();
  // Erases the bar, before a message line or at the end of the work.
  void Erase();

 private:
  void Draw();

  bool terminal_ = false;
  bool shown_ = false;
  std::size_t total_ = 0;
  std::size_t done_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point drawn_;
};

// The options every command takes, set from the command line before the
// command runs.
struct CommonOptions {
  bool quiet = false;          // no warnings and no progress bar; failures are still reported
  bool forceTerminal = false;  // binary output to standard output even when that is a terminal
};
CommonOptions& TheCommonOptions();

class Run {
 public:
  // One line on stderr: the program, the file or entry, the reason.
  void Fail(std::string_view what, std::string_view reason);
  // One line on stderr that does not make the run fail: the program,
  // "warning", the file or entry, the reason; none with --quiet.
  void Warn(std::string_view what, std::string_view reason);
  // One line on stderr that is neither a failure nor a warning (an output
  // kept by --no-clobber); none when the run is quiet.
  void Note(std::string_view what, std::string_view reason);
  int Status() const { return failures_ == 0 ? kExitSuccess : kExitFailure; }
  Progress& progress() { return progress_; }

 private:
  int failures_ = 0;
  Progress progress_;
};

// What a parsed subcommand does; set by the command's parse callback.
using CommandAction = std::function<int(Run&)>;

}  // namespace kelmarin::cli
