/*
 * Implements the queue as a singly linked list of av_mallocz'd nodes, each owning one AVPacket.
 * head_, tail_ and the event flags are all guarded by mutex_. Producers append under the lock and
 * then set the event. The reader waits on the event and then drains the queue with TakeFirst,
 * which resets the event whether or not it took a packet.
 */
#include "devices/capture_packet_queue.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <cstring>

CapturePacketQueue::~CapturePacketQueue() { Clear(); }

CapturePacketQueue::AppendResult CapturePacketQueue::AppendLocked(const uint8_t* data, int size,
                                                                  int64_t pts, int64_t duration) {
  auto* node = static_cast<Node*>(av_mallocz(sizeof(Node)));
  // On any allocation failure nothing is linked, so the queue is unchanged.
  if (!node) return AppendResult::NodeAllocationFailed;
  node->packet = av_packet_alloc();
  if (!node->packet || av_new_packet(node->packet, size) < 0) {
    // av_packet_free accepts a null packet, so this one path covers both a failed packet
    // allocation and a failed buffer allocation.
    av_packet_free(&node->packet);
    av_free(node);
    return AppendResult::PacketAllocationFailed;
  }
  node->packet->pts = pts;
  // dts mirrors pts, and stream 0 is the only stream.
  node->packet->dts = pts;
  node->packet->duration = duration;
  node->packet->stream_index = 0;
  // A size of 0 skips the copy, so `data` may be null then.
  if (size > 0) std::memcpy(node->packet->data, data, static_cast<size_t>(size));
  if (tail_) {
    tail_->next = node;
  } else {
    head_ = node;
  }
  tail_ = node;
  return AppendResult::Appended;
}

void CapturePacketQueue::SetEventLocked() {
  eventSet_ = true;
  eventChanged_.notify_all();
}

bool CapturePacketQueue::TakeFirst(AVPacket* packet) {
  std::lock_guard lock(mutex_);
  Node* node = head_;
  if (node) {
    head_ = node->next;
    if (!head_) tail_ = nullptr;
    av_packet_move_ref(packet, node->packet);
    av_packet_free(&node->packet);
    av_free(node);
  }
  // The event is reset even on an empty queue, so a reader drains until TakeFirst returns false
  // before waiting again. An append after this point sets the event anew.
  eventSet_ = false;
  return node != nullptr;
}

bool CapturePacketQueue::WaitForEvent(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate absorbs spurious wakeups; the event stays set until the next TakeFirst.
  return eventChanged_.wait_for(lock, timeout, [this] { return eventSet_; });
}

void CapturePacketQueue::SetEvent() {
  std::lock_guard lock(mutex_);
  SetEventLocked();
}

void CapturePacketQueue::MarkEnded() {
  std::lock_guard lock(mutex_);
  ended_ = true;
  SetEventLocked();
}

bool CapturePacketQueue::Ended() {
  std::lock_guard lock(mutex_);
  return ended_;
}

void CapturePacketQueue::Clear() {
  std::lock_guard lock(mutex_);
  while (head_) {
    Node* node = head_;
    head_ = node->next;
    av_packet_free(&node->packet);
    av_free(node);
  }
  // ended_ and eventSet_ are left as they were.
  tail_ = nullptr;
}
