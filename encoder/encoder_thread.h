#pragma once
// Runs a StreamEncoder on a thread of its own, so that a task's worker prepares the next
// picture (decode, scale, hook) while the previous one is encoded. Pictures are handed over
// through a short ring of frames allocated once: the worker's frame gives its buffer
// references to a slot and the encoder thread drops them when it is done.

#include "encoder/stream_encoder.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class EncoderThread {
 public:
  explicit EncoderThread(StreamEncoder* encoder);
  ~EncoderThread();
  EncoderThread(const EncoderThread&) = delete;
  EncoderThread& operator=(const EncoderThread&) = delete;

  // Queues the frame's picture to be encoded as `copies` frames numbered from its pts on; waits
  // while the ring is full. The frame is left empty, its buffers now the encoder thread's.
  // Negative once the encoder failed (the output cannot be written).
  int Submit(AVFrame* frame, int64_t copies);
  // Encodes what is queued, drains the encoder and ends the thread; the first failure if any.
  int Finish();

 private:
  struct Slot {
    AVFrame* frame = nullptr;
    int64_t copies = 0;
  };
  static constexpr size_t kSlots = 4;

  void Run();
  int EncodeCopies(Slot& slot);

  StreamEncoder* encoder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<Slot, kSlots> slots_;
  size_t first_ = 0;  // the oldest queued slot
  size_t queued_ = 0;
  bool ending_ = false;
  int failure_ = 0;
  std::thread thread_;
};
