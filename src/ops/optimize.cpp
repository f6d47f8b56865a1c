#include "ops/optimize.h"
namespace kelmarin {
void OptimizeOld(ScreenImage&) {}
void OptimizeVortak(ScreenImage&) {}
}  // namespace kelmarin
