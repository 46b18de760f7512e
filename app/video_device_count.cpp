/*
 * Counts the catalog's video devices and builds the no-camera text from a fresh catalog, choosing
 * among a portal refusal, no nodes at all, and nodes that failed to open.
 */
#include "app/video_device_count.h"

#include "platform/platform_services.h"

#include <cerrno>
#include <cstring>

int CountVideoInputDevices() { return static_cast<int>(Platform().Devices().Video.size()); }

QString NoCameraMessage() {
  const DeviceCatalog catalog = Platform().Devices();
  // The portal reason is given only when no node failed on its own; otherwise the per-node errors
  // are listed.
  if (catalog.CameraPortalRefused && catalog.UnopenableVideo.empty()) {
    return QStringLiteral("桌面的摄像头门户 (org.freedesktop.portal.Camera) 没有允许 Vexlo 使用摄像头。\r\n"
                          "请在系统设置的“隐私 → 摄像头”中允许 Vexlo 使用摄像头，然后重新启动 Vexlo。");
  }
  if (catalog.UnopenableVideo.empty()) return QStringLiteral("没有安装摄像头!");
  QString text = QStringLiteral("摄像头无法打开\r\n");
  for (const UnopenableVideoNode& node : catalog.UnopenableVideo) {
    text += QString::fromStdString(node.NodePath) + ": " + QString::fromLocal8Bit(std::strerror(node.Error));
    if (node.Error == EACCES || node.Error == EPERM) {
      text += QStringLiteral("。请把当前用户加入 video 组 (sudo usermod -aG video $USER)，然后重新登录。");
    }
    text += "\r\n";
  }
  return text.trimmed();
}
