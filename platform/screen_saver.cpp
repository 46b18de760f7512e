/*
 * A helper thread, started in the constructor, applies the wanted screen-saver state through the
 * backend. Callers only change wanted_allowed_ under the mutex and signal changed_, and applied_
 * wakes waiters once a backend call ends. The destructor sets stopping_ and then joins the thread,
 * which returns only after the wanted state is applied.
 */
#include "platform/screen_saver.h"

ScreenSaverControl::ScreenSaverControl(std::unique_ptr<IScreenSaverBackend> backend)
    : backend_(std::move(backend)), thread_([this] { Run(); }) {}

ScreenSaverControl::~ScreenSaverControl() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void ScreenSaverControl::SetAllowed(bool allowed) {
  {
    const std::lock_guard lock(mutex_);
    if (wanted_allowed_ == allowed) return;
    wanted_allowed_ = allowed;
  }
  changed_.notify_one();
}

bool ScreenSaverControl::Allowed() const {
  const std::lock_guard lock(mutex_);
  return wanted_allowed_;
}

void ScreenSaverControl::WaitUntilApplied() {
  std::unique_lock lock(mutex_);
  applied_.wait(lock, [this] { return !applying_ && applied_allowed_ == wanted_allowed_; });
}

// Applies the latest wanted state; quick back-and-forth changes collapse into what is wanted when
// the backend is free again.
void ScreenSaverControl::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || wanted_allowed_ != applied_allowed_; });
    if (wanted_allowed_ != applied_allowed_) {
      const bool target = wanted_allowed_;
      applying_ = true;
      // The mutex is released during the backend call, so SetAllowed and Allowed never wait on it.
      // A change made in the meantime is seen on the next pass of the loop.
      lock.unlock();
      if (target) {
        backend_->UnInhibit();
      } else {
        backend_->Inhibit();
      }
      lock.lock();
      applied_allowed_ = target;
      applying_ = false;
      applied_.notify_all();
    } else if (stopping_) {
      return;
    }
  }
}
