#include "encoder/encoder_thread.h"

namespace {

constexpr size_t kQueuedFrames = 3;

// A copy with buffers of its own. Sharing the caller's buffers by reference would leave their
// release to libavutil's reference counts, which the thread checker cannot follow.
AVFrame* OwnCopy(const AVFrame* frame) {
  AVFrame* copy = av_frame_alloc();
  if (!copy) return nullptr;
  copy->format = frame->format;
  copy->width = frame->width;
  copy->height = frame->height;
  if (av_frame_get_buffer(copy, 0) < 0 || av_frame_copy(copy, frame) < 0 ||
      av_frame_copy_props(copy, frame) < 0)
    av_frame_free(&copy);
  return copy;
}

}  // namespace

EncoderThread::~EncoderThread() {
  Finish();
  for (AVFrame*& frame : frames_) av_frame_free(&frame);
}

int EncoderThread::Submit(const AVFrame* frame) {
  AVFrame* copy = OwnCopy(frame);
  if (!copy) return AVERROR(ENOMEM);
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) thread_ = std::thread(&EncoderThread::Run, this);
  changed_.wait(lock, [&] { return frames_.size() < kQueuedFrames || failure_ < 0; });
  if (failure_ < 0) {
    av_frame_free(&copy);
    return failure_;
  }
  frames_.push_back(copy);
  changed_.notify_all();
  return 0;
}

int EncoderThread::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return failure_;
    frames_.push_back(nullptr);
    changed_.notify_all();
  }
  thread_.join();
  // The thread has ended: the encoder is this thread's again.
  const int drained = encoder_->Encode(nullptr);
  if (failure_ == 0 && drained < 0) failure_ = drained;
  return failure_;
}

void EncoderThread::Run() {
  for (;;) {
    AVFrame* frame = nullptr;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !frames_.empty(); });
      frame = frames_.front();
      frames_.pop_front();
      changed_.notify_all();
    }
    if (!frame) return;
    const int result = encoder_->Encode(frame);
    av_frame_free(&frame);
    if (result < 0) {
      std::lock_guard lock(mutex_);
      if (failure_ == 0) failure_ = result;
      changed_.notify_all();
    }
  }
}
