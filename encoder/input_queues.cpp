#include "encoder/input_queues.h"

InputQueues::InputQueues(const std::vector<bool>& live, size_t capacityPerInput)
    : capacity_(capacityPerInput), queues_(live.size()) {
  for (size_t i = 0; i < live.size(); ++i) queues_[i].live = live[i];
}

InputQueues::~InputQueues() {
  for (Queue& queue : queues_)
    for (QueuedPacket& item : queue.items) av_packet_free(&item.packet);
}

void InputQueues::PushEnd(int input) {
  std::lock_guard lock(mutex_);
  queues_[input].items.push_back({input, nullptr, INT64_MIN});
  changed_.notify_all();
}

bool InputQueues::TakeNext(QueuedPacket* next) {
  Queue* best = nullptr;
  for (Queue& queue : queues_) {
    if (queue.ended) continue;
    if (queue.items.empty()) {
      if (!queue.live) return false;  // a file or generator has more soon: keep time order
      continue;
    }
    if (!queue.items.front().packet) {  // an end marker goes out at once
      best = &queue;
      break;
    }
    if (!best || queue.items.front().timeMicros < best->items.front().timeMicros) best = &queue;
  }
  if (!best) return false;
  *next = best->items.front();
  best->items.pop_front();
  if (!next->packet) best->ended = true;
  changed_.notify_all();
  return true;
}

QueuedPacket InputQueues::Pop() {
  std::unique_lock lock(mutex_);
  QueuedPacket next;
  changed_.wait(lock, [&] { return TakeNext(&next); });
  return next;
}

void InputQueues::WakeAll() {
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}
