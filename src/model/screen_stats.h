// Figures about a screen's attribute area, as the command-line tool's info
// reports them: how many different attribute bytes it uses and how many
// cells are one-coloured, bright or flashing.
#pragma once

#include "model/screen.h"

namespace kelmarin {

struct ScreenStatistics {
  int distinctAttributes = 0;   // different attribute bytes among the 768 cells
  int inkEqualsPaperCells = 0;  // cells whose ink field equals their paper field
  int brightCells = 0;
  int flashCells = 0;
};

ScreenStatistics ComputeScreenStatistics(const ScreenImage& screen);

}  // namespace kelmarin
