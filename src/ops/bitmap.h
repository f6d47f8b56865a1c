// The bitmap transforms: invert, contour, mask, and the two mirrors.
#pragma once

#include "model/screen.h"

namespace kelmarin {

void InvertScreen(ScreenImage& screen);
// Contour and mask build the new bitmap in the scratch screen's bitmap area.
void FindContour(ScreenImage& screen, ScreenImage& scratch);
void CreateMask(ScreenImage& screen, ScreenImage& scratch, const ScreenTables& tables);
void MirrorHorizontal(ScreenImage& screen, const ScreenTables& tables);
void MirrorVertical(ScreenImage& screen, const ScreenTables& tables);

}  // namespace kelmarin
