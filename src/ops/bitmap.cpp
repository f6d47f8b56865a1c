#include "ops/bitmap.h"
namespace kelmarin {
void InvertScreen(ScreenImage&) {}
void FindContour(ScreenImage&, ScreenImage&) {}
void CreateMask(ScreenImage&, ScreenImage&, const ScreenTables&) {}
void MirrorHorizontal(ScreenImage&, const ScreenTables&) {}
void MirrorVertical(ScreenImage&, const ScreenTables&) {}
}  // namespace kelmarin
