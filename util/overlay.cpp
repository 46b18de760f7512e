#include "util/overlay.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>

namespace {

// A random place where the overlay still fits: a start past the end is pulled back to
// frame - overlay (which is 0 for an overlay of the frame's size, and negative for a larger one).
int RandomStart(int frameExtent, int overlayExtent) {
  const int start = QRandomGenerator::global()->bounded(frameExtent);
  return start + overlayExtent > frameExtent ? frameExtent - overlayExtent : start;
}

QColor ColorFromColorRef(int colorRef) {
  return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

}  // namespace

std::optional<QPoint> OverlayTopLeft(int position, QSize frameSize, QSize overlaySize,
                                     QPoint explicitPoint) {
  const int W = frameSize.width(), H = frameSize.height();
  const int w = overlaySize.width(), h = overlaySize.height();
  if (position == OverlayPositionNone) return std::nullopt;
  if (position == OverlayPositionExplicit) return explicitPoint;
  if (position == OverlayPositionRandom) {
    if (W <= 0 || H <= 0) return QPoint(0, 0);
    return QPoint(RandomStart(W, w), RandomStart(H, h));
  }
  if (position < 0 || position > 8) return QPoint(0, 0);
  // C++ division truncates toward zero, as the centring rule wants for negative differences.
  const int column = position / 3, row = position % 3;
  const int xs[] = {0, (W - w) / 2, W - w};
  const int ys[] = {0, (H - h) / 2, H - h};
  return QPoint(xs[column], ys[row]);
}

void ConvertFrameForOverlay(QImage& frame) {
  switch (frame.format()) {
    case QImage::Format_BGR888:
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_Invalid:
      return;
    default:
      frame.convertTo(QImage::Format_BGR888);
  }
}

void DrawOverlayBitmap(QImage& frame, const QImage& overlay, int position, double angle,
                       int transparentColor, int opacity, int y, int x) {
  const auto topLeft = OverlayTopLeft(position, frame.size(), overlay.size(), QPoint(x, y));
  if (!topLeft) return;
  BlendPixels(frame, overlay, *topLeft, angle, transparentColor, opacity);
}

void DrawTextWatermark(QImage& frame, const QFont& font, int color, const QString& text, int y,
                       int x, int position) {
  if (frame.isNull()) return;
  ConvertFrameForOverlay(frame);
  // Measured on the frame itself so the size matches what the painter below will draw.
  const QFontMetrics metrics(font, &frame);
  const QSize textSize(metrics.horizontalAdvance(text), metrics.height());
  const auto topLeft = OverlayTopLeft(position, frame.size(), textSize, QPoint(x, y));
  if (!topLeft) return;

  // The painter's default transparent background mode paints the glyphs only.
  QPainter painter(&frame);
  painter.setFont(font);
  painter.setPen(ColorFromColorRef(color));
  painter.drawText(topLeft->x(), topLeft->y() + metrics.ascent(), text);
}
