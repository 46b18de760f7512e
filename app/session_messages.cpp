#include "app/session_messages.h"

#include <algorithm>

#include <cerrno>

namespace {

QString SoundInputWords(const SessionDeviceNames& devices) {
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

QString CameraGapsText(int gaps, int64_t millis) {
  if (gaps <= 0) return QString();
  const int64_t seconds = std::max<int64_t>(1, (millis + 500) / 1000);
  return QStringLiteral("其中摄像头断开 %1 次，共 %2 秒").arg(gaps).arg(seconds);
}
