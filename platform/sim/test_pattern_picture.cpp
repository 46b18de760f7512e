/*
 * Draws each frame in three passes: colour bars copied row by row from a precomputed double-width
 * row at an offset that grows with the frame number, then a grey square bouncing sideways, then a
 * black band with the frame number and capture time in scaled dot digits. DrawBox clips every
 * rectangle to the picture, and DrawText relies on that near the edges.
 */
#include "platform/sim/test_pattern_picture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

// Blue, green, red of the eight classic bars.
constexpr std::array<std::array<uint8_t, 3>, 8> BarColours = {{
    {235, 235, 235}, {16, 235, 235}, {235, 235, 16}, {16, 235, 16},
    {235, 16, 235}, {16, 16, 235}, {235, 16, 16}, {16, 16, 16},
}};

// 3 x 5 dot glyphs of the characters the overlay uses, one row per 3 bits.
constexpr int GlyphWidth = 3;
constexpr int GlyphHeight = 5;
// Bit 14 is the top-left dot: rows run from the high bits down, and within each row the leftmost
// dot comes first; any other character draws as a blank space.
uint16_t Glyph(char c) {
  switch (c) {
    case '0': return 0b111'101'101'101'111;
    case '1': return 0b010'110'010'010'111;
    case '2': return 0b111'001'111'100'111;
    case '3': return 0b111'001'111'001'111;
    case '4': return 0b101'101'111'001'001;
    case '5': return 0b111'100'111'001'111;
    case '6': return 0b111'100'111'101'111;
    case '7': return 0b111'001'010'010'010;
    case '8': return 0b111'101'111'101'111;
    case '9': return 0b111'101'111'001'111;
    case ':': return 0b000'010'000'010'000;
    case '.': return 0b000'000'000'000'010;
    default: return 0;
  }
}

constexpr int ScrollPixelsPerFrame = 4;

}  // namespace

TestPatternPicture::TestPatternPicture(int width, int height)
    : width_(width), height_(height), digitScale_(std::max(1, height / 60)) {
  barRow_.resize(static_cast<size_t>(width_) * 2 * 3);
  for (int x = 0; x < width_ * 2; ++x) {
    // At width 640, x 0 to 79 maps to bar 0, 80 to 159 to bar 1, and so on; x % width_ repeats the
    // bars in the second copy.
    const auto& colour = BarColours[static_cast<size_t>(x % width_) * BarColours.size() / width_];
    std::memcpy(&barRow_[static_cast<size_t>(x) * 3], colour.data(), 3);
  }
}

void TestPatternPicture::DrawBox(uint8_t* pixels, int x, int y, int width, int height,
                                 uint8_t grey) const {
  const int left = std::clamp(x, 0, width_), right = std::clamp(x + width, 0, width_);
  const int top = std::clamp(y, 0, height_), bottom = std::clamp(y + height, 0, height_);
  for (int row = top; row < bottom; ++row) {
    std::memset(pixels + static_cast<size_t>(row) * RowBytes() + left * 3, grey,
                static_cast<size_t>(right - left) * 3);
  }
}

void TestPatternPicture::DrawText(uint8_t* pixels, int x, int y, const char* text) const {
  const int dot = digitScale_;
  for (; *text; ++text, x += (GlyphWidth + 1) * dot) {
    const uint16_t glyph = Glyph(*text);
    for (int gy = 0; gy < GlyphHeight; ++gy) {
      for (int gx = 0; gx < GlyphWidth; ++gx) {
        const int bit = (GlyphHeight - 1 - gy) * GlyphWidth + (GlyphWidth - 1 - gx);
        if (glyph >> bit & 1) DrawBox(pixels, x + gx * dot, y + gy * dot, dot, dot, 255);
      }
    }
  }
}

void TestPatternPicture::Draw(uint8_t* pixels, uint32_t frameNumber, uint32_t milliseconds) const {
  // Frame 200 at width 640 scrolls by 800 % 640 = 160 pixels, 480 bytes into barRow_; copying one
  // row width from there stays inside the two copies.
  const size_t offset = static_cast<size_t>(frameNumber * ScrollPixelsPerFrame % width_) * 3;
  for (int row = 0; row < height_; ++row) {
    std::memcpy(pixels + static_cast<size_t>(row) * RowBytes(), barRow_.data() + offset,
                static_cast<size_t>(RowBytes()));
  }

  // A square that crosses the picture once every 4 seconds at 25 frames per second.
  const int side = std::max(2, height_ / 6);
  const int travel = std::max(1, width_ - side);
  // The square goes out and back over 2 * travel positions: at 640x480 the side is 80 and travel
  // is 560, so frame 100 gives 800 and is drawn at 1120 - 800 = 320.
  const int boxX = static_cast<int>(frameNumber * 8 % static_cast<uint32_t>(2 * travel));
  DrawBox(pixels, boxX < travel ? boxX : 2 * travel - boxX, (height_ - side) / 2, side, side, 128);

  char text[48];
  const unsigned seconds = milliseconds / 1000;
  std::snprintf(text, sizeof text, "%u", frameNumber);
  const int textHeight = (GlyphHeight + 2) * digitScale_;
  // The black band covers both text lines: with scale 8 it is 2 * 56 + 8 = 120 rows tall.
  DrawBox(pixels, 0, 0, width_, 2 * textHeight + digitScale_, 0);
  DrawText(pixels, digitScale_, digitScale_, text);
  // 3723456 milliseconds shows as 01:02:03.456.
  std::snprintf(text, sizeof text, "%02u:%02u:%02u.%03u", seconds / 3600, seconds / 60 % 60,
                seconds % 60, milliseconds % 1000);
  DrawText(pixels, digitScale_, digitScale_ + textHeight, text);
}
