#include "app/recording_disk_guard.h"

#include "platform/disk_space.h"

#include <QFile>
#include <QFileInfo>

namespace {
constexpr int LookIntervalMillis = 2000;
}  // namespace

RecordingDiskGuard::RecordingDiskGuard(std::function<void(int minutesLeft)> warn, std::function<void()> stopRecording)
    : warn_(std::move(warn)), stopRecording_(std::move(stopRecording)) {
  timer_.setInterval(LookIntervalMillis);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
}

void RecordingDiskGuard::Watch(const QString& file) {
  file_ = file;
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
  return !available || *available >= RewriteNeedBytes(static_cast<uint64_t>(QFileInfo(file).size()));
}

void RecordingDiskGuard::Look() {
  if (!watch_) return;
  const std::optional<uint64_t> available = AvailableBytes(QFile::encodeName(file_).toStdString());
  if (!available) return;
  const auto fileBytes = static_cast<uint64_t>(QFileInfo(file_).size());
  switch (watch_->Look(clock_.elapsed(), fileBytes, *available)) {
    case DiskSpaceWatch::Verdict::Enough: warn_(-1); break;
    case DiskSpaceWatch::Verdict::Low: warn_(watch_->MinutesLeft()); break;
    case DiskSpaceWatch::Verdict::StopNow:
      Stop();
      stopRecording_();
      break;
  }
}
