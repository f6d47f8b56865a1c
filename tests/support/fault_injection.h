// Walking a write path through every one of its system calls with a fault
// injected there: the call fails with an errno, or the process ends at it as
// a kill would. Each run happens in a forked child, so a stop is a real end
// of the process (no clean-up, no destructors) and the test process keeps
// its own state. What the child printed on stderr comes back as its report.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/write_calls.h"

namespace kelmarin::testing {

using writecalls::WriteCall;

inline constexpr int kStoppedStatus = 86;  // the child ended at the point

struct Fault {
  int error;  // 0: the process stops there
  const char* name;
};
inline constexpr Fault kFaults[] = {
    {ENOSPC, "ENOSPC"}, {EDQUOT, "EDQUOT"}, {EFBIG, "EFBIG"}, {EIO, "EIO"}, {0, "stop"},
};

struct Injection {
  int point = 0;  // 1-based; 0 injects nothing
  int error = 0;  // 0 stops the process
  // Every creation of a new file fails with EACCES, uncounted: a folder that
  // takes no new file, which root cannot otherwise be shown.
  bool noNewFile = false;
};

// Installs the hook for the injection; the calls seen are recorded when
// seen is given.
inline void InstallInjection(Injection injection, std::vector<WriteCall>* seen = nullptr) {
  auto counter = std::make_shared<int>(0);
  writecalls::SetWriteFaultHook([injection, counter, seen](WriteCall call) -> int {
    if (injection.noNewFile && call == WriteCall::Create) return EACCES;
    if (seen != nullptr) seen->push_back(call);
    if (++*counter != injection.point) return 0;
    if (injection.error == 0) {
      std::fflush(nullptr);
      ::_exit(kStoppedStatus);
    }
    return injection.error;
  });
}

inline void RemoveInjection() { writecalls::SetWriteFaultHook({}); }

struct ChildOutcome {
  bool stopped = false;
  int status = -1;
  std::string report;  // what the child wrote on stderr
};

// A forked child under way, and the read end of its stderr.
struct RunningChild {
  pid_t pid = -1;
  int report = -1;
};

// Starts action in a forked child with the injection in place, its stderr
// going to a pipe; FinishChild collects it. Several may run at once.
inline RunningChild StartInjected(Injection injection, const std::function<int()>& action) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::dup2(fds[1], 2);
    ::close(fds[1]);
    InstallInjection(injection);
    const int status = action();
    std::fflush(nullptr);
    ::_exit(status);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Waits for the child: its stderr comes back as the report and its return
// value as the exit status.
inline ChildOutcome FinishChild(const RunningChild& child) {
  ChildOutcome outcome;
  if (child.pid < 0) return outcome;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(child.report, buffer, sizeof buffer);
    if (got <= 0) break;
    outcome.report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(child.report);
  int status = 0;
  ::waitpid(child.pid, &status, 0);
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.stopped = outcome.status == kStoppedStatus;
  return outcome;
}

// Runs action in a forked child with the injection in place and waits for it.
inline ChildOutcome RunInjected(Injection injection, const std::function<int()>& action) {
  return FinishChild(StartInjected(injection, action));
}

// The calls a path makes when nothing fails, run in this process.
inline std::vector<WriteCall> CallsOf(const std::function<int()>& action, bool noNewFile = false) {
  std::vector<WriteCall> seen;
  InstallInjection({0, 0, noNewFile}, &seen);
  action();
  RemoveInjection();
  return seen;
}

// 1-based positions of the calls of one kind.
inline std::vector<int> PointsOf(const std::vector<WriteCall>& calls, WriteCall kind) {
  std::vector<int> points;
  for (std::size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == kind) points.push_back(static_cast<int>(i) + 1);
  return points;
}

inline std::string CallsText(const std::vector<WriteCall>& calls) {
  std::string text;
  for (WriteCall call : calls) text += (text.empty() ? "" : ", ") + std::string(writecalls::WriteCallName(call));
  return text;
}

// The temporary files the write routines make, left in a folder.
inline std::vector<std::string> TemporaryFilesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".kelmarin-", 0) == 0) names.push_back(name);
  }
  return names;
}

inline std::string Describe(const Injection& injection, const Fault& fault, const std::vector<WriteCall>& calls) {
  const std::size_t at = static_cast<std::size_t>(injection.point) - 1;
  return std::string(fault.name) + " at point " + std::to_string(injection.point) + " (" +
         (at < calls.size() ? std::string(writecalls::WriteCallName(calls[at])) : std::string("?")) + ")";
}

}  // namespace kelmarin::testing
