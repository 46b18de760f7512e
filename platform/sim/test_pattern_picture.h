#pragma once
// The test camera's picture: colour bars that scroll a little every frame, a square that moves
// across them, and the frame number and capture time drawn as large digits, so that a recording
// shows at a glance that frames move and none repeat.

#include <cstdint>
#include <vector>

class TestPatternPicture {
 public:
  TestPatternPicture(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  int RowBytes() const { return width_ * 3; }
  // Draws frame `frameNumber` captured at `milliseconds` into `pixels` (BGR, top row first).
  void Draw(uint8_t* pixels, uint32_t frameNumber, uint32_t milliseconds) const;

 private:
  void DrawBox(uint8_t* pixels, int x, int y, int width, int height, uint8_t grey) const;
  void DrawText(uint8_t* pixels, int x, int y, const char* text) const;

  int width_;
  int height_;
  int digitScale_;
  std::vector<uint8_t> barRow_;  // two widths of bars, so any scroll offset is one copy
};
