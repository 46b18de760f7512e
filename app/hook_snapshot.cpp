#include "app/hook_snapshot.h"

HookSnapshotHolder::HookSnapshotHolder() : current_(std::make_shared<const HookSnapshot>()) {}

void HookSnapshotHolder::Publish(HookSnapshot snapshot) {
  auto next = std::make_shared<const HookSnapshot>(std::move(snapshot));
  std::lock_guard lock(mutex_);
  current_.swap(next);
  // The old record is released after the lock, outside the hook's way.
}

std::shared_ptr<const HookSnapshot> HookSnapshotHolder::Current() const {
  std::lock_guard lock(mutex_);
  return current_;
}
