#pragma once
// Keeping the display awake while frames come in. SetAllowed is cheap and thread-safe: it only
// records the wanted state; a change is handed to a helper thread that talks to the backend, so
// the caller (the encoder's worker thread, 25 times a second) never waits on D-Bus.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// What actually inhibits the screen saver. Called from the control's helper thread only.
class IScreenSaverBackend {
 public:
  virtual ~IScreenSaverBackend() = default;
  virtual void Inhibit() = 0;
  virtual void UnInhibit() = 0;
};

class ScreenSaverControl {
 public:
  explicit ScreenSaverControl(std::unique_ptr<IScreenSaverBackend> backend);
  ~ScreenSaverControl();  // applies the last wanted state, then stops the helper thread
  ScreenSaverControl(const ScreenSaverControl&) = delete;
  ScreenSaverControl& operator=(const ScreenSaverControl&) = delete;

  void SetAllowed(bool allowed);
  bool Allowed() const;
  // Blocks until the backend has seen the last wanted state.
  void WaitUntilApplied();

 private:
  void Run();

  std::unique_ptr<IScreenSaverBackend> backend_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::condition_variable applied_;
  bool wanted_allowed_ = true;
  bool applied_allowed_ = true;
  bool applying_ = false;  // a backend call is under way
  bool stopping_ = false;
  std::thread thread_;
};
