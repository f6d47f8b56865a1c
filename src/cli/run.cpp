#include "cli/run.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "cli/listing.h"

namespace kelmarin::cli {
namespace {

constexpr auto kShowAfter = std::chrono::milliseconds(300);
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;

}  // namespace

CommonOptions& TheCommonOptions() {
  static CommonOptions options;
  return options;
}

Progress::Progress() : terminal_(::isatty(STDERR_FILENO) == 1 && !TheCommonOptions().quiet) {}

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

void Run::Warn(std::string_view what, std::string_view reason) {
  if (TheCommonOptions().quiet) return;
  progress_.Erase();
  std::cout << std::flush;
  std::cerr << kProgramName << ": warning: " << TerminalText(what) << ": " << TerminalText(reason) << '\n';
}

void Run::Note(std::string_view what, std::string_view reason) {
  if (TheCommonOptions().quiet) return;
  progress_.Erase();
  std::cout << std::flush;
  std::cerr << kProgramName << ": " << TerminalText(what) << ": " << TerminalText(reason) << '\n';
}

void Run::Fail(std::string_view what, std::string_view reason) {
  ++failures_;
  progress_.Erase();
  std::cout << std::flush;
  std::cerr << kProgramName << ": " << TerminalText(what) << ": " << TerminalText(reason) << '\n';
}

}  // namespace kelmarin::cli
