#pragma once
// The packet queue between a capture device's callback thread and the engine's reading thread:
// packets in arrival order, guarded by one mutex, with a manual-reset event that the producer
// sets after each append and the reader resets each time it looks at the queue.

extern "C" {
#include <libavcodec/packet.h>
}

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class CapturePacketQueue {
 public:
  enum class AppendResult { Appended, NodeAllocationFailed, PacketAllocationFailed };

  CapturePacketQueue() = default;
  ~CapturePacketQueue();
  CapturePacketQueue(const CapturePacketQueue&) = delete;
  CapturePacketQueue& operator=(const CapturePacketQueue&) = delete;

  // Copies `size` bytes into a new packet of stream 0 with this pts and duration, appends it and
  // sets the event. `beforeSignal` runs under the lock after a successful append.
  template <typename BeforeSignal>
  AppendResult Append(const uint8_t* data, int size, int64_t pts, int64_t duration,
                      BeforeSignal beforeSignal) {
    std::lock_guard lock(mutex_);
    const AppendResult result = AppendLocked(data, size, pts, duration);
    if (result == AppendResult::Appended) {
      beforeSignal();
      SetEventLocked();
    }
    return result;
  }
  AppendResult Append(const uint8_t* data, int size, int64_t pts, int64_t duration) {
    return Append(data, size, pts, duration, [] {});
  }

  // Moves the oldest packet into `packet` and resets the event. False when the queue is empty.
  bool TakeFirst(AVPacket* packet);
  // Waits until the event is set or the timeout passes; true when it was set.
  bool WaitForEvent(std::chrono::milliseconds timeout);
  // Sets the event without a packet, to wake the reader.
  void SetEvent();
  // The device is gone: no packet follows those queued. Sets the event.
  void MarkEnded();
  bool Ended();
  // Frees every queued packet.
  void Clear();

 private:
  struct Node {
    AVPacket* packet;
    Node* next;
  };

  AppendResult AppendLocked(const uint8_t* data, int size, int64_t pts, int64_t duration);
  void SetEventLocked();

  std::mutex mutex_;
  std::condition_variable eventChanged_;
  bool eventSet_ = false;
  bool ended_ = false;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};
