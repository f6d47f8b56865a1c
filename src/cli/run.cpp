#include "cli/run.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace kelmarin::cli {
namespace {

constexpr auto kShowAfter = std::chrono::milliseconds(300);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

// Control bytes as \xNN: names read from a disk image must not reach the
// terminal as escape sequences. Other bytes stay, so UTF-8 paths read as typed.
std::string WithoutControlBytes(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(u));
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

Progress::Progress() : terminal_(::isatty(STDERR_FILENO) == 1) {}

void Progress::Start(std::size_t total) {
  total_ = total;
  done_ = 0;
  started_ = std::chrono::steady_clock::now();
  drawn_ = started_;
}

void Progress::Step() {
  ++done_;
  if (!terminal_ || total_ < 2) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - started_ < kShowAfter || (shown_ && now - drawn_ < kRedrawEvery && done_ < total_)) return;
  drawn_ = now;
  Draw();
}

void Progress::Draw() {
  const int filled = static_cast<int>(kBarWidth * done_ / total_);
  std::string bar = "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "] " +
                    std::to_string(done_) + "/" + std::to_string(total_);
  std::cerr << bar << std::flush;
  shown_ = true;
}

void Progress::Erase() {
  if (!shown_) return;
  std::cerr << "\r\033[K" << std::flush;
  shown_ = false;
}

void Run::Fail(std::string_view what, std::string_view reason) {
  ++failures_;
  progress_.Erase();
  std::cout << std::flush;
  std::cerr << kProgramName << ": " << WithoutControlBytes(what) << ": " << WithoutControlBytes(reason) << '\n';
}

}  // namespace kelmarin::cli
