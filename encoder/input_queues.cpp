/*
 * Merges per-input packet queues into one stream ordered by time, under one mutex and one
 * condition variable. Pop waits until TakeNext can hand out the earliest front packet among the
 * queues that have not ended. A queue that is not live holds at most packetsPerInput packets. A
 * live queue is bounded by the age of its oldest kept packet and by a number of droppable
 * pictures, the oldest of which are discarded.
 */
#include "encoder/input_queues.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>

InputQueues::InputQueues(const std::vector<bool>& live, const QueueLimits& limits)
    : limits_(limits), queues_(live.size()) {
  for (size_t i = 0; i < live.size(); ++i) {
    queues_[i].index = static_cast<int>(i);
    queues_[i].live = live[i];
  }
}

InputQueues::~InputQueues() {
  for (Queue& queue : queues_)
    for (QueuedPacket& item : queue.items) av_packet_free(&item.packet);
}

// Worked case: with keptPerLiveInputMicros at 2,000,000 and the oldest kept packet at 1 s, a new
// packet at 3 s is 2 s newer, so it must wait. End markers have no packet and do not count.
bool InputQueues::MustWait(const Queue& queue, bool droppable, int64_t timeMicros) const {
  if (!queue.live) return queue.items.size() >= limits_.packetsPerInput;
  if (droppable) return false;  // room is made by dropping an old picture
  const auto oldestKept =
      std::find_if(queue.items.begin(), queue.items.end(),
                   [](const QueuedPacket& item) { return item.packet && !item.droppable; });
  return oldestKept != queue.items.end() &&
         timeMicros - oldestKept->timeMicros >= limits_.keptPerLiveInputMicros;
}

void InputQueues::DropOldPicturesFor(Queue& queue) {
  // Removes the oldest droppable pictures until the count is below picturesPerLiveInput, logging
  // each drop with the running total.
  while (queue.droppable >= limits_.picturesPerLiveInput) {
    const auto oldest = std::find_if(queue.items.begin(), queue.items.end(),
                                     [](const QueuedPacket& item) { return item.droppable; });
    av_packet_free(&oldest->packet);
    queue.items.erase(oldest);
    --queue.droppable;
    ++droppedPictures_;
    av_log(nullptr, AV_LOG_WARNING,
           "Input %d: the recording lags behind the device, picture dropped (%lld so far)\n",
           queue.index, static_cast<long long>(droppedPictures_));
  }
}

void InputQueues::PushEnd(int input) {
  std::lock_guard lock(mutex_);
  // The end marker is a null packet with time INT64_MIN and is not droppable.
  queues_[input].items.push_back({input, nullptr, INT64_MIN, false});
  changed_.notify_all();
}

bool InputQueues::TakeNext(QueuedPacket* next) {
  Queue* best = nullptr;
  for (Queue& queue : queues_) {
    if (queue.ended) continue;
    if (queue.items.empty()) {
      // An empty queue that is not live blocks the whole merge, because its next packet may be the
      // earliest. An empty live queue is skipped, so a silent device does not stall the others.
      if (!queue.live) return false;  // a file or generator has more soon: keep time order
      continue;
    }
    // An end marker is taken ahead of any time comparison, because its INT64_MIN time carries no
    // order.
    if (!queue.items.front().packet) {  // an end marker goes out at once
      best = &queue;
      break;
    }
    // Worked case: fronts at 40,000 and 33,000 µs give the 33,000 µs packet. On a tie the earlier
    // queue in the vector wins.
    if (!best || queue.items.front().timeMicros < best->items.front().timeMicros) best = &queue;
  }
  if (!best) return false;
  *next = best->items.front();
  best->items.pop_front();
  // Once its marker is taken, a queue is ended and ignored from then on, even if it is empty.
  if (!next->packet) best->ended = true;
  if (next->droppable) --best->droppable;
  changed_.notify_all();
  return true;
}

QueuedPacket InputQueues::Pop(std::chrono::steady_clock::time_point until) {
  std::unique_lock lock(mutex_);
  QueuedPacket next;
  // A maximal deadline means waiting with no time limit. Otherwise, on timeout next stays
  // default-constructed.
  if (until == std::chrono::steady_clock::time_point::max())
    changed_.wait(lock, [&] { return TakeNext(&next); });
  else
    changed_.wait_until(lock, until, [&] { return TakeNext(&next); });
  return next;
}

void InputQueues::WakeAll() {
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}
