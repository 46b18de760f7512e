#pragma once
// The queues between a task's input readers and its worker, one per input. The worker takes
// packets in time order across the inputs, but waits only for inputs that are not live: a
// silent capture device never holds up the others. Each reader ends its input with an end
// marker, which is never refused.
//
// A live input's reader must keep up with its device, so it is not held back by a worker that
// lags: the oldest queued pictures of that input are dropped instead (the constant-rate picture
// output repeats frames over the gap). Only pictures that decode on their own can go; sound
// (and any picture that later ones depend on) is never dropped: that queue holds many seconds,
// and only beyond that does a reader wait.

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
  bool droppable = false;  // a picture that decodes on its own
};

struct QueueLimits {
  size_t packetsPerInput = 32;          // an input that is not live
  size_t picturesPerLiveInput = 8;  // droppable ones; beyond this the oldest goes
  int64_t keptPerLiveInputMicros = 60'000'000;  // the rest; beyond this the reader waits
};

class InputQueues {
 public:
  // `live[i]` tells whether input i is a real-time source.
  InputQueues(const std::vector<bool>& live, const QueueLimits& limits);
  ~InputQueues();
  InputQueues(const InputQueues&) = delete;
  InputQueues& operator=(const InputQueues&) = delete;

  // Queues the packet. Waits only while the input may not take more (see above); false (the
  // packet is freed) once `abandon()` holds.
  template <typename Predicate>
  bool Push(int input, AVPacket* packet, int64_t timeMicros, bool droppable, Predicate abandon) {
    std::unique_lock lock(mutex_);
    while (MustWait(queues_[input], droppable, timeMicros)) {
      if (abandon()) {
        av_packet_free(&packet);
        return false;
      }
      changed_.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (droppable && queues_[input].live) DropOldPicturesFor(queues_[input]);
    queues_[input].items.push_back({input, packet, timeMicros, droppable});
    if (droppable) ++queues_[input].droppable;
    changed_.notify_all();
    return true;
  }

  void PushEnd(int input);

  // The next packet in time order, or an end marker; waits for it, until `until` at most
  // (nothing, input -1, when the time ran out).
  QueuedPacket Pop(std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());

  // Wakes waiting readers so they look at their stop condition again.
  void WakeAll();

 private:
  struct Queue {
    int index = 0;
    bool live = false;
    bool ended = false;  // its end marker was handed out
    size_t droppable = 0;
    std::deque<QueuedPacket> items;
  };

  bool MustWait(const Queue& queue, bool droppable, int64_t timeMicros) const;
  void DropOldPicturesFor(Queue& queue);
  bool TakeNext(QueuedPacket* next);

  const QueueLimits limits_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Queue> queues_;
  int64_t droppedPictures_ = 0;
};
