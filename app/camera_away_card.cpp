/*
 * Paints a translucent black layer over a frame in place and writes the camera-disconnected notice
 * across it, centred, in bold white.
 */
#include "app/camera_away_card.h"

#include <QFont>
#include <QPainter>

namespace {
constexpr int DarkeningAlpha = 170;  // of 255: the picture stays recognisable underneath
constexpr int TextHeightDivisor = 10;
}  // namespace

void DrawCameraAwayCard(QImage& frame) {
  if (frame.isNull()) return;
  QPainter painter(&frame);
  painter.fillRect(frame.rect(), QColor(0, 0, 0, DarkeningAlpha));
  QFont font = painter.font();
  // The text is a tenth of the frame's height but never below 12 pixels: 1080 rows give 108, and
  // 100 rows give 12.
  font.setPixelSize(std::max(12, frame.height() / TextHeightDivisor));
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(frame.rect(), Qt::AlignCenter, QStringLiteral("摄像头已断开"));
}
