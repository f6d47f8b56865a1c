#include "model/screen_stats.h"

#include <bitset>

namespace kelmarin {

ScreenStatistics ComputeScreenStatistics(const ScreenImage& screen) {
  ScreenStatistics stats;
  std::bitset<256> seen;
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) {
    const std::uint8_t a = screen[i];
    seen.set(a);
    if ((a & 7) == ((a >> 3) & 7)) ++stats.inkEqualsPaperCells;
    if (a & 0x40) ++stats.brightCells;
    if (a & 0x80) ++stats.flashCells;
  }
  stats.distinctAttributes = static_cast<int>(seen.count());
  return stats;
}

}  // namespace kelmarin
