#pragma once
// The few most recently used results of a costly preparation, kept by their key and shared
// between threads. A result stays valid while a caller holds it, whatever the cache does.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

template <typename Key, typename Value>
class RecentlyUsed {
 public:
  explicit RecentlyUsed(std::size_t capacity) : capacity_(capacity) {}

  // The kept result for `key`, or make() kept as the newest. make() runs outside the lock, so
  // other threads' keys are not held up by it.
  template <typename Make>
  std::shared_ptr<const Value> Get(const Key& key, Make make) {
    {
      std::lock_guard lock(mutex_);
      const auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == key; });
      if (hit != entries_.end()) {
        std::rotate(entries_.begin(), hit, hit + 1);
        return entries_.front().second;
      }
    }
    auto value = std::make_shared<const Value>(make());
    std::lock_guard lock(mutex_);
    entries_.insert(entries_.begin(), Entry(key, value));
    if (entries_.size() > capacity_) entries_.pop_back();
    return value;
  }

 private:
  using Entry = std::pair<Key, std::shared_ptr<const Value>>;
  std::mutex mutex_;
  std::vector<Entry> entries_;  // most recently used first
  std::size_t capacity_;
};
