/*
 * Formats camera modes for display, converts a frame rate into a per-frame delay, and lists the
 * modes of the first video device.
 */
#include "app/camera_modes.h"

#include "platform/platform_services.h"

#include <cmath>

QString CameraModeText(int width, int height, const std::string& format, double framesPerSecond) {
  QString text = QStringLiteral("%1x%2 %3").arg(width).arg(height).arg(QString::fromStdString(format));
  // Four significant digits: 30 gives "30" and 29.97 gives "29.97", so (1920, 1080, "MJPEG", 30)
  // reads "1920x1080 MJPEG 30帧/秒".
  if (framesPerSecond > 0) text += QStringLiteral(" %1帧/秒").arg(QString::number(framesPerSecond, 'g', 4));
  return text;
}

int FrameDelayForRate(double framesPerSecond) {
  // 30 frames a second gives lround(33.33) = 33 ms; a zero or negative rate gives 0.
  return framesPerSecond > 0 ? static_cast<int>(std::lround(1000 / framesPerSecond)) : 0;
}

std::vector<CameraModeOffer> SessionCameraModes() {
  const DeviceCatalog catalog = Platform().Devices();
  if (catalog.Video.empty()) return {};
  return ListCameraModes(Platform(), catalog.Video.front());
}
