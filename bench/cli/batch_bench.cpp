// kelmarin-cli over many inputs, the built program run as a user runs it:
//   BM_RenderJobs       `render --scale 4 --grid` of 4,000 screens at -j 1, 2,
//                       4 and 8 in turn within each round, so that the four
//                       share the machine's state; counters are each -j's
//                       seconds and its speed-up over -j 1 in that round.
//   BM_RenderPerFile/N  the same render at -j 4 of N screens (40 to 40,000):
//                       the counter us_per_file should stay flat in N.
//   BM_InfoPeakMemory   `info --json` (and the text report) over 10 and over
//                       10,000 disk images in one round; counters are the
//                       child's peak resident memory and the ratio of 10,000
//                       to 10, which the streaming report keeps near 1.
// Inputs are made once under KELMARIN_BENCH_DIR (default /tmp/kelmarin-batch):
// corpus screens each with one attribute byte changed, and hard links to one
// corpus disk image. Run with --benchmark_repetitions=5 for min/median/max.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path WorkDir() {
  const char* dir = std::getenv("KELMARIN_BENCH_DIR");
  return dir != nullptr ? fs::path(dir) : fs::path("/tmp/kelmarin-batch");
}

std::vector<std::vector<char>> CorpusScreens() {
  std::vector<std::vector<char>> screens;
  std::error_code error;
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(fs::path(KELMARIN_CORPUS_DIR) / "scr", error))
    if (entry.is_regular_file() && entry.file_size() == 6912) paths.push_back(entry.path());
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    screens.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return screens;
}

// N screens in WORK/screens-N/ and the NUL-separated list of their paths;
// empty when the corpus is absent.
std::string ScreenList(std::size_t count) {
  const fs::path folder = WorkDir() / ("screens-" + std::to_string(count));
  const fs::path list = folder / "list";
  if (fs::exists(folder / ".complete")) return list.string();
  const std::vector<std::vector<char>> screens = CorpusScreens();
  if (screens.empty()) return {};
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream names(list, std::ios::binary);
  for (std::size_t i = 0; i < count; ++i) {
    std::vector<char> bytes = screens[i % screens.size()];
    bytes[6144 + i % 768] = static_cast<char>(bytes[6144 + i % 768] ^ static_cast<char>(1 + i / screens.size()));
    const fs::path path = folder / (std::to_string(i) + ".scr");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    names << path.string() << '\0';
  }
  names.close();
  std::ofstream(folder / ".complete") << "made\n";
  return list.string();
}

// N hard links to one corpus disk image, and their list; empty without one.
std::string ImageList(std::size_t count) {
  const fs::path folder = WorkDir() / ("images-" + std::to_string(count));
  const fs::path list = folder / "list";
  if (fs::exists(folder / ".complete")) return list.string();
  const fs::path image = fs::path(KELMARIN_CORPUS_DIR) / "trd" / "cc999gfx.trd";
  if (!fs::exists(image)) return {};
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(image, folder / "image.trd");
  std::ofstream names(list, std::ios::binary);
  for (std::size_t i = 0; i < count; ++i) {
    const fs::path link = folder / (std::to_string(i) + ".trd");
    fs::create_hard_link(folder / "image.trd", link);
    names << link.string() << '\0';
  }
  names.close();
  std::ofstream(folder / ".complete") << "made\n";
  return list.string();
}

struct Outcome {
  int status = -1;
  double seconds = 0;
  long peakKib = 0;
};

// Runs kelmarin-cli with the arguments, its standard input the list and its
// output thrown away.
Outcome RunCli(const std::vector<std::string>& arguments, const std::string& input) {
  std::vector<std::string> all{KELMARIN_CLI_PATH};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Outcome outcome;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.peakKib = usage.ru_maxrss;
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  return outcome;
}

// Min and max beside the mean and median that repetitions give.
void Spread(benchmark::internal::Benchmark* b) {
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
  b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

Outcome Render(const std::string& list, int jobs) {
  const fs::path out = WorkDir() / "out";
  fs::remove_all(out);
  ::sync();  // the previous run's pictures are not this one's to write out
  return RunCli({"render", "--inputs", "-", "-0", "--scale", "4", "--grid", "-o", out.string(), "-j",
                 std::to_string(jobs)},
                list);
}

void BM_RenderJobs(benchmark::State& state) {
  const std::string list = ScreenList(4000);
  if (list.empty()) return state.SkipWithError("corpus absent");
  const int jobs[] = {1, 2, 4, 8};
  double seconds[4] = {};
  for (auto _ : state) {
    for (int i = 0; i < 4; ++i) {
      const Outcome run = Render(list, jobs[i]);
      if (run.status != 0) return state.SkipWithError("render failed");
      seconds[i] = run.seconds;
    }
    state.SetIterationTime(seconds[0] + seconds[1] + seconds[2] + seconds[3]);
  }
  for (int i = 0; i < 4; ++i) {
    const std::string j = std::to_string(jobs[i]);
    state.counters["s_j" + j] = seconds[i];
    state.counters["speedup_j" + j] = seconds[0] / seconds[i];
  }
}
BENCHMARK(BM_RenderJobs)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond)->Apply(Spread);

void BM_RenderPerFile(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  const std::string list = ScreenList(count);
  if (list.empty()) return state.SkipWithError("corpus absent");
  double seconds = 0;
  for (auto _ : state) {
    const Outcome run = Render(list, 4);
    if (run.status != 0) return state.SkipWithError("render failed");
    seconds = run.seconds;
    state.SetIterationTime(seconds);
  }
  state.counters["us_per_file"] = seconds * 1e6 / static_cast<double>(count);
}
BENCHMARK(BM_RenderPerFile)
    ->Arg(40)
    ->Arg(400)
    ->Arg(4000)
    ->Arg(40000)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(Spread);

void BM_InfoPeakMemory(benchmark::State& state) {
  const std::string few = ImageList(10);
  const std::string many = ImageList(10000);
  if (few.empty() || many.empty()) return state.SkipWithError("corpus absent");
  const bool json = state.range(0) == 1;
  state.SetLabel(json ? "info --json" : "info");
  std::vector<std::string> arguments{"info", "--inputs", "-", "-0"};
  if (json) arguments.emplace_back("--json");
  Outcome small, large;
  for (auto _ : state) {
    small = RunCli(arguments, few);
    large = RunCli(arguments, many);
    // An image with problems exits 1; only a crash or a usage error is a failure here.
    if (small.status < 0 || small.status > 1 || large.status < 0 || large.status > 1)
      return state.SkipWithError("info failed");
    state.SetIterationTime(large.seconds);
  }
  state.counters["peak_kib_10"] = static_cast<double>(small.peakKib);
  state.counters["peak_kib_10000"] = static_cast<double>(large.peakKib);
  state.counters["peak_ratio"] = static_cast<double>(large.peakKib) / static_cast<double>(small.peakKib);
}
BENCHMARK(BM_InfoPeakMemory)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->Apply(Spread);

}  // namespace
