#pragma once
// A picture the test owns, freed with FFmpeg's own call.

extern "C" {
#include <libavutil/frame.h>
}

#include <memory>

struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using Frame = std::unique_ptr<AVFrame, FrameDeleter>;
