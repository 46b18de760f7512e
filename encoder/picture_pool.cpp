/*
 * Allocates single pictures and pools of same-shaped picture buffers for frames: Open sizes the
 * pool once, and each Fill lays one pooled buffer out as the picture's planes.
 */
#include "encoder/picture_pool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {
// Rows start on this many bytes, which every SIMD path of libavcodec, swscale and libyuv takes.
constexpr int RowAlignment = 64;
}  // namespace

AVFrame* AllocatePicture(AVPixelFormat format, int width, int height) {
  AVFrame* frame = av_frame_alloc();
  if (!frame) return nullptr;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  // av_frame_free also nulls the pointer, so a failed buffer returns null.
  if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
  return frame;
}

PicturePool::~PicturePool() { av_buffer_pool_uninit(&pool_); }

bool PicturePool::Open(AVPixelFormat format, int width, int height) {
  const int size = av_image_get_buffer_size(format, width, height, RowAlignment);
  if (size < 0) return false;
  format_ = format;
  width_ = width;
  height_ = height;
  pool_ = av_buffer_pool_init(static_cast<size_t>(size), nullptr);
  return pool_ != nullptr;
}

bool PicturePool::Fill(AVFrame* frame) {
  AVBufferRef* buffer = av_buffer_pool_get(pool_);
  if (!buffer) return false;
  frame->buf[0] = buffer;
  frame->format = format_;
  frame->width = width_;
  frame->height = height_;
  // This is the same alignment Open sized the buffers with, so the planes fit exactly; the unref
  // on failure hands the buffer back to the pool.
  if (av_image_fill_arrays(frame->data, frame->linesize, buffer->data, format_, width_, height_, RowAlignment) < 0) {
    av_frame_unref(frame);
    return false;
  }
  return true;
}
