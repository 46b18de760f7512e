#pragma once
// Picture buffers of one format and size for the frames a worker hands to its encoder. A buffer
// comes back to the pool when its last reference goes (the encoder may keep one past its call),
// so a session allocates a handful of buffers at its start and none per frame.

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

// A frame with a buffer of its own for one picture; null when out of memory.
AVFrame* AllocatePicture(AVPixelFormat format, int width, int height);

class PicturePool {
 public:
  PicturePool() = default;
  // Buffers still held elsewhere outlive the pool; libavutil frees them when they come back.
  ~PicturePool();
  PicturePool(const PicturePool&) = delete;
  PicturePool& operator=(const PicturePool&) = delete;

  bool Open(AVPixelFormat format, int width, int height);
  // Gives the empty `frame` the pool's shape and a buffer no one else holds. False when out of
  // memory.
  bool Fill(AVFrame* frame);

 private:
  AVBufferPool* pool_ = nullptr;
  AVPixelFormat format_ = AV_PIX_FMT_NONE;
  int width_ = 0;
  int height_ = 0;
};
