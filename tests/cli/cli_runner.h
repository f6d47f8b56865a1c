// Running the built kelmarin-cli as a user would: a child process with its
// own stdout and stderr captured, and helpers for the files it reads and
// writes.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/screen.h"
#include "support/test_files.h"

extern char** environ;

namespace kelmarin::testing {

struct CliResult {
  int status = -1;
  std::string out;
  std::string err;
  int errLines() const {
    int lines = 0;
    for (char c : err) lines += c == '\n';
    return lines;
  }
};

inline std::string ReadText(const std::string& path) {
  const Bytes bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// stdinPath is what the program reads as standard input.
inline CliResult RunCli(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null") {
  static TempDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all{KELMARIN_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  CliResult result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = ReadText(outPath);
  result.err = ReadText(errPath);
  return result;
}

// Runs kelmarin-cli in folder with stdout and stderr on one pseudo-terminal,
// as a user at a terminal sees it; returns everything it printed there.
inline std::string RunCliOnTerminal(const std::vector<std::string>& args, const std::filesystem::path& folder) {
  std::vector<std::string> all{KELMARIN_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) return {};
  if (pid == 0) {
    if (::chdir(folder.c_str()) == 0) ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string shown;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child has closed the terminal
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  return shown;
}

inline Bytes ToBytes(const ScreenImage& screen) { return Bytes(screen.begin(), screen.end()); }

inline ScreenImage ToScreen(const Bytes& bytes, std::size_t offset = 0) {
  ScreenImage screen{};
  for (std::size_t i = 0; i < screen.size() && offset + i < bytes.size(); ++i) screen[i] = bytes[offset + i];
  return screen;
}

// The names of the files in a folder, sorted; temporary files show too.
inline std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

inline std::string CorpusFile(const std::string& kind, const std::string& name) {
  return (CorpusDir() / kind / name).string();
}

inline bool CorpusPresent() { return std::filesystem::is_directory(CorpusDir() / "scr"); }

#define KELMARIN_REQUIRE_CORPUS_DIR()                                                       \
  do {                                                                                      \
    if (!::kelmarin::testing::CorpusPresent())                                              \
      GTEST_SKIP() << "corpus folder " << ::kelmarin::testing::CorpusDir() << " is absent"; \
  } while (0)

}  // namespace kelmarin::testing
