#pragma once
// SIGTERM, SIGINT and SIGHUP (a shutdown, a logout, Ctrl+C, a closed terminal) end the program
// the orderly way instead of killing it. The handler only writes a byte into a pipe; on the
// window's thread that byte ends every running event loop, and the entry routine then closes
// the window as the user would (the recording is finished, the sound put back, the settings
// saved). A second signal while that runs ends the process at once, and so does the deadline
// when the close hangs. One object per process.
//
// A lost display is different: Qt ends the process itself (exit) when its connection to the
// X server breaks, and no widget may be touched nor event served from then on. What closing
// does without the window system is then run from the exit handlers, on the window's thread.

#include "app/window_services.h"

#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

class ExitSignals {
 public:
  // `closeWithoutDisplay` runs when the process is ended by exit() while this object lives.
  explicit ExitSignals(std::function<void()> closeWithoutDisplay);
  ~ExitSignals();
  ExitSignals(const ExitSignals&) = delete;
  ExitSignals& operator=(const ExitSignals&) = delete;

  // Seconds the orderly end may take after a signal before the process is ended anyway.
  static constexpr unsigned kDeadlineSeconds = 15;

 private:
  void OnSignalByte();

  std::unique_ptr<QSocketNotifier> notifier_;
  // After a signal, in place of the window services that were installed.
  WindowServices servicesWithoutBoxes_;
  std::optional<ScopedWindowServices> boxesToTheLog_;
};
