#pragma once
// A process-wide audio backend that tests and the demo may replace. The real one is made on
// first use; setting nullptr returns to it.

#include <memory>
#include <mutex>

template <typename Interface, typename RealBackend>
class ReplaceableAudioBackend {
 public:
  std::shared_ptr<Interface> Get() {
    std::lock_guard lock(mutex_);
    if (!current_) current_ = std::make_shared<RealBackend>();
    return current_;
  }

  void Set(std::shared_ptr<Interface> backend) {
    std::lock_guard lock(mutex_);
    current_ = std::move(backend);
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<Interface> current_;
};
