#pragma once
// A stand-in for FFmpeg's video4linux2 input that reaches the modelled cameras through the V4L2
// system-call seam (the real input opens /dev/videoN itself, where a modelled camera is not).
// Like the real one it sets exactly the "input_format", "video_size" and "framerate" it is
// given, streams memory-mapped buffers and hands each frame over as it came: MJPEG as JPEG
// pictures, YUYV as packed rows. Registered under "video4linux2" in the engine's own formats,
// which are looked up first, for the rest of the test program's life.

#include <string>

struct ModelledV4l2Opening {
  std::string inputFormat;
  std::string videoSize;
  std::string framerate;
};

void RegisterModelledV4l2Input();
// The options the input was last opened with.
ModelledV4l2Opening LastModelledV4l2Opening();
