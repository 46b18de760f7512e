/*
 * Hands frames to the encoder thread through a ring of kSlots frames guarded by one mutex and
 * condition variable. Submit starts the thread on first use, waits for a free slot and moves the
 * frame into it. Run encodes the oldest slot outside the lock and frees the slot only afterwards.
 * The first negative result is kept in failure_ and refuses later submissions. Finish lets Run
 * empty the ring, joins the thread and drains the encoder.
 */
#include "encoder/encoder_thread.h"

EncoderThread::EncoderThread(StreamEncoder* encoder) : encoder_(encoder) {
  for (Slot& slot : slots_) slot.frame = av_frame_alloc();
}

EncoderThread::~EncoderThread() {
  Finish();
  for (Slot& slot : slots_) av_frame_free(&slot.frame);
}

int EncoderThread::Submit(AVFrame* frame, int64_t copies) {
  std::unique_lock lock(mutex_);
  if (!thread_.joinable()) thread_ = std::thread(&EncoderThread::Run, this);
  changed_.wait(lock, [&] { return queued_ < kSlots || failure_ < 0; });
  if (failure_ < 0) {
    av_frame_unref(frame);
    return failure_;
  }
  Slot& slot = slots_[(first_ + queued_) % kSlots];
  if (!slot.frame) return AVERROR(ENOMEM);
  av_frame_move_ref(slot.frame, frame);
  slot.copies = copies;
  ++queued_;
  changed_.notify_all();
  return 0;
}

int EncoderThread::Finish() {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return failure_;
    ending_ = true;
    changed_.notify_all();
  }
  thread_.join();
  // The thread has ended: the encoder is this thread's again.
  const int drained = encoder_->Encode(nullptr);
  // A drain error is reported only when encoding had not already failed.
  if (failure_ == 0 && drained < 0) failure_ = drained;
  return failure_;
}

int EncoderThread::EncodeCopies(Slot& slot) {
  const int64_t first = slot.frame->pts;
  // For example, pts 100 with 3 copies encodes frames at 100, 101 and 102; 0 copies encodes
  // nothing.
  for (int64_t i = 0; i < slot.copies; ++i) {
    slot.frame->pts = first + i;
    const int result = encoder_->Encode(slot.frame);
    if (result < 0) return result;
  }
  return 0;
}

void EncoderThread::Run() {
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return queued_ > 0 || ending_; });
      // ending_ ends the thread only once the ring is empty.
      if (queued_ == 0) return;
      slot = &slots_[first_];
    }
    // The slot stays counted until it is done with, so the worker does not refill it meanwhile.
    const int result = EncodeCopies(*slot);
    av_frame_unref(slot->frame);
    std::lock_guard lock(mutex_);
    first_ = (first_ + 1) % kSlots;
    --queued_;
    if (result < 0 && failure_ == 0) failure_ = result;
    changed_.notify_all();
  }
}
