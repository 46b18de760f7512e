/*
 * Polls the recording's file size and free disk space every two seconds and hands them, with the
 * time since Watch, to a DiskSpaceWatch. Its verdict becomes a minutes warning, a cleared warning
 * (-1) or a stop. Watch must come first. Stop ends the polling and drops the watch, so a timeout
 * that arrives afterwards does nothing.
 */
#include "app/recording_disk_guard.h"

#include "platform/disk_space.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr int LookIntervalMillis = 2000;
// An swf file states its length in 32 bits; it stops short of that by more than a look's worth
// of the fastest recording.
constexpr qint64 SwfLimitBytes = (qint64{4} << 30) - (qint64{256} << 20);
}  // namespace

RecordingDiskGuard::RecordingDiskGuard(std::function<void(int minutesLeft)> warn,
                                       std::function<void(const QString& why)> stopRecording)
    : warn_(std::move(warn)), stopRecording_(std::move(stopRecording)) {
  timer_.setInterval(LookIntervalMillis);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
}

void RecordingDiskGuard::Watch(const QString& file) {
  file_ = file;
  // The watch is told whether the file is rewritten at the stop; a new watch replaces any earlier
  // recording's watch and its clock.
  watch_.emplace(RewrittenAtStop(file));
  clock_.start();
  timer_.start();
}

void RecordingDiskGuard::Stop() {
  timer_.stop();
  watch_.reset();
}

bool RecordingDiskGuard::RewrittenAtStop(const QString& file) {
  return file.endsWith(QStringLiteral(".mp4"), Qt::CaseInsensitive);
}

bool RecordingDiskGuard::RewriteFits(const QString& file) {
  if (!RewrittenAtStop(file)) return true;
  const std::optional<uint64_t> available = AvailableBytes(QFile::encodeName(file).toStdString());
  // When the free space cannot be read, the rewrite is let through.
  return !available || *available >= RewriteNeedBytes(static_cast<uint64_t>(QFileInfo(file).size()));
}

void RecordingDiskGuard::Look() {
  if (!watch_) return;
  const qint64 size = QFileInfo(file_).size();
  if (file_.endsWith(QStringLiteral(".swf"), Qt::CaseInsensitive) && size >= SwfLimitBytes) {
    // Stopping before the callback drops the watch, so stopRecording_ is not called again for this
    // recording.
    Stop();
    stopRecording_(QStringLiteral("SWF 文件不能超过 4 GB，录像已停止并保存"));
    return;
  }
  const std::optional<uint64_t> available = AvailableBytes(QFile::encodeName(file_).toStdString());
  // Without a free-space figure this look gives no verdict, and the last warning stays as it was.
  if (!available) return;
  switch (watch_->Look(clock_.elapsed(), static_cast<uint64_t>(size), *available)) {
    case DiskSpaceWatch::Verdict::Enough: warn_(-1); break;
    case DiskSpaceWatch::Verdict::Low: warn_(watch_->MinutesLeft()); break;
    case DiskSpaceWatch::Verdict::StopNow:
      Stop();
      stopRecording_(QStringLiteral("磁盘空间即将用完，录像已停止并保存"));
      break;
  }
}
