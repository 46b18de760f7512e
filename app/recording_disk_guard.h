#pragma once
// Keeps an eye on the disk of a running recording (every two seconds, through DiskSpaceWatch):
// tells how many minutes are left when they are few, and asks for the recording to be stopped
// while its file can still be finished: before the disk is full, and before a container with a
// 32-bit file length (swf) reaches 4 GB.

#include "app/disk_space_watch.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class RecordingDiskGuard {
 public:
  // `warn` gets the minutes left, or -1 once there is room again; `stopRecording` is called once
  // when the recording must stop, with the user's words for why. Both run on the window's thread.
  RecordingDiskGuard(std::function<void(int minutesLeft)> warn, std::function<void(const QString& why)> stopRecording);

  void Watch(const QString& file);
  void Stop();

  // Whether the recording is copied into an ordinary file when it stops (mp4's fragments).
  static bool RewrittenAtStop(const QString& file);
  // Whether that copy finds the room it needs now; true for a file that is not copied.
  static bool RewriteFits(const QString& file);

 private:
  void Look();

  std::function<void(int)> warn_;
  std::function<void(const QString&)> stopRecording_;
  QTimer timer_;
  QElapsedTimer clock_;
  QString file_;
  std::optional<DiskSpaceWatch> watch_;
};
