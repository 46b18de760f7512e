#pragma once
// The bounded queues between a task's input readers and its worker, one per input. The worker
// takes packets in time order across the inputs, but waits only for inputs that are not live:
// a silent capture device never holds up the others. Each reader ends its input with an end
// marker, which is never refused.

extern "C" {
#include <libavcodec/packet.h>
}

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

struct QueuedPacket {
  int input = -1;              // -1: nothing (the wait ended)
  AVPacket* packet = nullptr;  // owned by the holder; null marks the end of that input
  int64_t timeMicros = 0;      // on the task's clock
};

class InputQueues {
 public:
  // `live[i]` tells whether input i is a real-time source.
  InputQueues(const std::vector<bool>& live, size_t capacityPerInput);
  ~InputQueues();
  InputQueues(const InputQueues&) = delete;
  InputQueues& operator=(const InputQueues&) = delete;

  // Waits while the input's queue is full; false (the packet is freed) once `abandon()` holds.
  template <typename Predicate>
  bool Push(int input, AVPacket* packet, int64_t timeMicros, Predicate abandon) {
    std::unique_lock lock(mutex_);
    while (queues_[input].items.size() >= capacity_) {
      if (abandon()) {
        av_packet_free(&packet);
        return false;
      }
      changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    queues_[input].items.push_back({input, packet, timeMicros});
    changed_.notify_all();
    return true;
  }

  void PushEnd(int input);

  // The next packet in time order, or an end marker; waits for it.
  QueuedPacket Pop();

  // Wakes waiting readers so they look at their stop condition again.
  void WakeAll();

 private:
  struct Queue {
    bool live = false;
    bool ended = false;  // its end marker was handed out
    std::deque<QueuedPacket> items;
  };

  bool TakeNext(QueuedPacket* next);

  const size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Queue> queues_;
};
