// The attribute optimizers: flip cells along each row so neighbours share
// colours, without changing the picture.
#pragma once

#include "model/screen.h"

namespace kelmarin {

void OptimizeOld(ScreenImage& screen);
void OptimizeVortak(ScreenImage& screen);

}  // namespace kelmarin
