#pragma once
// Runs a StreamEncoder on a thread of its own, so that a task's worker prepares the next
// picture (decode, scale, hook) while the previous one is encoded. Each picture is handed over
// as a copy through a short bounded queue.

#include "encoder/stream_encoder.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

class EncoderThread {
 public:
  explicit EncoderThread(StreamEncoder* encoder) : encoder_(encoder) {}
  ~EncoderThread();
  EncoderThread(const EncoderThread&) = delete;
  EncoderThread& operator=(const EncoderThread&) = delete;

  // Queues a copy of the picture; waits while the queue is full. Negative once the encoder
  // failed (the output cannot be written).
  int Submit(const AVFrame* frame);
  // Encodes what is queued, drains the encoder and ends the thread; the first failure if any.
  int Finish();

 private:
  void Run();

  StreamEncoder* encoder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<AVFrame*> frames_;  // null: the end
  int failure_ = 0;
  std::thread thread_;
};
