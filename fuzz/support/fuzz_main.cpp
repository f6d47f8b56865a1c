// The start-up every target shares: with KELMARIN_FUZZ_SEEDS=DIR in the
// environment the target writes its seeds there as seed-00, seed-01, ...
// and ends, instead of fuzzing.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fuzz.h"
#include "support/temp_dir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("KELMARIN_FUZZ_SEEDS");
  if (dir == nullptr || *dir == 0) return 0;
  const std::vector<kelmarin::fuzz::Bytes> seeds = kelmarin::fuzz::Seeds();
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "seed-%02zu", i);
    kelmarin::fuzz::PutFile(std::string(dir) + "/" + name, seeds[i]);
  }
  std::printf("%zu seeds written to %s\n", seeds.size(), dir);
  std::exit(0);
}
