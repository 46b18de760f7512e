#pragma once
// Converts pictures from one format and size to another, along the cheapest path measured: a
// change of size is made in planar YUV 4:2:0 (swscale's bicubic filter has SIMD code there,
// while its packed-RGB output runs in plain C), and the conversions between packed BGR and
// YUV 4:2:0 are libyuv's. Whatever is built for a pair of formats and sizes is kept until
// the pair changes, so a session builds it once.

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

class PictureConverter {
 public:
  PictureConverter();
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;

  // Writes `source` into `target`'s buffers, in the target's format and size. False when the
  // pair cannot be converted.
  bool Convert(const AVFrame* source, AVFrame* target);

 private:
  class SameSize;
  struct Path;
  std::unique_ptr<Path> path_;
};
