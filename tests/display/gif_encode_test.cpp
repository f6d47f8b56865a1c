#include "display/gif_encode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "support/test_files.h"

namespace kelmarin {
namespace {

bool Holds(const std::vector<std::uint8_t>& bytes, std::string_view text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// The frames are checked pixel for pixel by the render tests of kelmarin-cli,
// decoded by another program; here, what the encoder refuses and which
// screens make two frames.
TEST(FlashGif, PicturesItCannotTakeAreRefusedWithTheReasonAndTheOutputKept) {
  const Canvas small(4, 4, 0xFF000000u);
  Canvas many(32, 32, 0);
  for (std::size_t i = 0; i < many.pixels.size(); ++i) many.pixels[i] = 0xFF000000u | std::uint32_t(i);  // 1024 colours
  Canvas wrongSize(4, 4, 0);
  wrongSize.pixels.pop_back();
  const Canvas larger(5, 4, 0xFF000000u);
  struct Case {
    const Canvas* first;
    const Canvas* second;
  };
  const Canvas empty;
  for (const Case c : {Case{&empty, nullptr}, Case{&many, nullptr}, Case{&wrongSize, nullptr}, Case{&small, &larger},
                       Case{&small, &many}}) {
    std::vector<std::uint8_t> gif{1, 2, 3};
    std::string error;
    EXPECT_FALSE(EncodeGif(*c.first, c.second, kFlashGifDelay, gif, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(gif, (std::vector<std::uint8_t>{1, 2, 3}));
  }
}

TEST(FlashGif, TwoFramesLoopingOnlyWhenAFlashingCellChangesTheView) {
  ScreenImage screen = testing::PatternScreen(9);
  for (std::size_t i = kAttributeStart; i < kScreenSize; ++i) screen[i] &= 0x7F;
  EXPECT_FALSE(ScreenHasFlash(screen));
  FlashGifWork work;
  std::vector<std::uint8_t> gif;
  std::string error;
  int frames = 0;
  ASSERT_TRUE(EncodeFlashGif(screen, {PictureView::Normal, 2, false, 0}, work, gif, frames, error)) << error;
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(gif.data()), 6), "GIF89a");
  EXPECT_FALSE(Holds(gif, "NETSCAPE2.0"));

  screen[kAttributeStart + 40] = 0x80 | 0x0F;  // flashing, blue paper, white ink
  EXPECT_TRUE(ScreenHasFlash(screen));
  ASSERT_TRUE(EncodeFlashGif(screen, {PictureView::Normal, 1, true, 1}, work, gif, frames, error)) << error;
  EXPECT_EQ(frames, 2);
  EXPECT_TRUE(Holds(gif, "NETSCAPE2.0"));
  EXPECT_EQ(gif.back(), 0x3B);  // the trailer

  // The bare pixels do not flash.
  ASSERT_TRUE(EncodeFlashGif(screen, {PictureView::Bitmap, 1, false, 0}, work, gif, frames, error)) << error;
  EXPECT_EQ(frames, 1);
}

}  // namespace
}  // namespace kelmarin
