// kelmarin-cli info over many tapes in one call, in-process: the cost per
// file (items_per_second) of 10 tapes and of 1,000 should be the same.
// Standard output goes to /dev/null while it runs. Repetitions report min,
// median and max.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "trd/tape_container.h"

namespace kelmarin {
namespace {

// count tapes of a loader and two screens each, in a folder of their own.
struct TapeFolder {
  std::filesystem::path folder;
  std::vector<std::string> paths;
  explicit TapeFolder(int count) {
    folder = std::filesystem::temp_directory_path() / ("kelmarin-bench-tapes-" + std::to_string(count));
    std::filesystem::create_directories(folder);
    ScreenImage screen{};
    std::vector<std::uint8_t> bytes = TapScreenLoader("loader");
    for (int k = 0; k < 2; ++k) {
      std::fill(screen.begin(), screen.end(), static_cast<std::uint8_t>(k + 1));
      const std::vector<std::uint8_t> file = TapScreenFile("screen", screen);
      bytes.insert(bytes.end(), file.begin(), file.end());
    }
    for (int i = 0; i < count; ++i) {
      paths.push_back((folder / ("t" + std::to_string(i) + ".tap")).string());
      std::ofstream(paths.back(), std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
  }
  ~TapeFolder() { std::filesystem::remove_all(folder); }
};

void BM_InfoOfTapes(benchmark::State& state) {
  const TapeFolder tapes(static_cast<int>(state.range(0)));
  std::vector<std::string> args{"kelmarin-cli", "info"};
  args.insert(args.end(), tapes.paths.begin(), tapes.paths.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::cout.flush();
  const int saved = ::dup(STDOUT_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(null, STDOUT_FILENO);
  for (auto _ : state) {
    const int status = cli::RunCommandLine(static_cast<int>(argv.size()) - 1, argv.data());
    std::cout.flush();
    if (status != 0) state.SkipWithError("info failed");
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  ::close(null);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InfoOfTapes)
    ->Arg(10)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace
}  // namespace kelmarin
