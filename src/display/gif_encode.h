// Animated GIF pictures of a screen through giflib: the picture as the
// editor shows it, and, when flashing cells show otherwise in the second
// phase, that phase as a second frame, the two alternating for ever at the
// rate the Spectrum flashes (16 frames of 50 Hz each way).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/picture.h"
#include "display/render.h"
#include "model/screen.h"

namespace kelmarin {

// Each phase lasts 16 of the Spectrum's 50 frames a second: 320 ms, in the
// hundredths of a second a GIF counts in.
inline constexpr int kFlashPhaseMilliseconds = 320;
inline constexpr int kFlashGifDelay = kFlashPhaseMilliseconds / 10;

// True when some cell of the screen has its flash bit set.
bool ScreenHasFlash(const ScreenImage& screen);

// A GIF of one frame, or of two frames shown delay hundredths of a second
// each and looping; both frames of one size. false (with the reason) when a
// frame is empty, the sizes differ, the frames hold more than 256 colours
// together or giflib fails.
bool EncodeGif(const Canvas& first, const Canvas* second, int delay, std::vector<std::uint8_t>& gif,
               std::string& error);

// The picture of the screen by options (their flash phase set aside) as a
// GIF: the first phase, then the second when it differs from the first (a
// screen without flashing cells, or a view where none of them changes, gives
// one frame). frames tells how many were written.
struct FlashGifWork {
  PictureWork picture;
  Canvas first;
  Canvas second;
};
bool EncodeFlashGif(const ScreenImage& screen, const PictureOptions& options, FlashGifWork& work,
                    std::vector<std::uint8_t>& gif, int& frames, std::string& error);

}  // namespace kelmarin
