/*
 * Builds the Chinese status and message texts for lost devices, open and write failures, a
 * recording's end and input warnings. The functions keep no state: each one joins fixed words with
 * the names and numbers it is given.
 */
#include "app/session_messages.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>

namespace {

QString SoundInputWords(const SessionDeviceNames& devices) {
  // An empty sound name stands for the default recording device, which gets its own words instead
  // of empty quotes.
  return devices.sound.isEmpty() ? QStringLiteral("默认录音设备")
                                 : QStringLiteral("录音设备 '%1'").arg(devices.sound);
}

}  // namespace

QString DeviceLostText(const SessionDeviceNames& devices, int lostInput) {
  if (lostInput == 0) return QStringLiteral("摄像头 '%1' 已断开").arg(devices.camera);
  if (lostInput == 1) return SoundInputWords(devices) + QStringLiteral(" 已断开");
  return QString();
}

QString CameraOpenFailureText(const SessionDeviceNames& devices) {
  if (devices.camera.isEmpty()) return QStringLiteral("没有找到摄像头");
  return QStringLiteral("摄像头 '%1' 无法打开").arg(devices.camera);
}

QString SoundOpenFailureText(const SessionDeviceNames& devices) {
  return SoundInputWords(devices) + QStringLiteral(" 无法打开");
}

QString WriteFailureText(int errnoValue) {
  // Disk full and quota exceeded share one text, as do access and permission denials; any errno
  // not listed falls back to a general disk read/write error.
  switch (errnoValue) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("录像文件写入失败:磁盘空间已满");
    case EFBIG: return QStringLiteral("录像文件写入失败:文件超过了允许的大小");
    case EACCES:
    case EPERM: return QStringLiteral("录像文件写入失败:没有写入权限");
    case EROFS: return QStringLiteral("录像文件写入失败:磁盘是只读的");
    default: return QStringLiteral("录像文件写入失败:磁盘读写出错");
  }
}

QString RecordingEndText(const QString& length, const QString& file, const RecordedContents& contents,
                         const QString& cameraGaps) {
  QStringList lacking;
  if (!contents.picture) lacking << QStringLiteral("录像文件中没有图像");
  if (contents.soundTrack && !contents.sound) lacking << QStringLiteral("录像中没有声音");
  // For example, no picture together with a silent sound track puts "(录像文件中没有图像,录像中没有声音)" after
  // the length.
  const QString lacks = lacking.isEmpty() ? QString() : QStringLiteral("(") + lacking.join(QStringLiteral(",")) + QStringLiteral(")");
  const QString where = contents.Empty() ? QStringLiteral(",文件已删除: ") : QStringLiteral(",保存为 ");
  const QString gaps = cameraGaps.isEmpty() ? QString() : QStringLiteral("（") + cameraGaps + QStringLiteral("）");
  return QStringLiteral("录像结束,共录制") + length + lacks + gaps + where + file;
}

QString MutedInputText(const QString& description) { return QStringLiteral("录音设备已静音: ") + description; }

QString ZeroVolumeInputText(const QString& description) { return QStringLiteral("录音设备音量为0: ") + description; }

QString SilentInputText(const QString& description) { return QStringLiteral("没有声音输入: ") + description; }

QString CameraGapsText(int gaps, int64_t millis) {
  if (gaps <= 0) return QString();
  // Rounds to the nearest second but never goes below one: 1499 ms gives 1, 1500 ms gives 2, and
  // 200 ms gives 1 rather than 0.
  const int64_t seconds = std::max<int64_t>(1, (millis + 500) / 1000);
  return QStringLiteral("其中摄像头断开 %1 次，共 %2 秒").arg(gaps).arg(seconds);
}
