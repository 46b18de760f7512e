#include "util/overlay.h"

#include "util/overlay_text.h"

#include <QRandomGenerator>

namespace {

// A random place where the overlay still fits: a start past the end is pulled back to
// frame - overlay (which is 0 for an overlay of the frame's size, and negative for a larger one).
int RandomStart(int frameExtent, int overlayExtent) {
  const int start = QRandomGenerator::global()->bounded(frameExtent);
  return start + overlayExtent > frameExtent ? frameExtent - overlayExtent : start;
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
  const int row = position / 3, column = position % 3;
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

QRegion DrawOverlayBitmap(QImage& frame, const QImage& overlay, int position, double angle,
                          int transparentColor, int opacity, int y, int x) {
  const auto topLeft = OverlayTopLeft(position, frame.size(), overlay.size(), QPoint(x, y));
  if (!topLeft) return {};
  return BlendPixels(frame, overlay, *topLeft, angle, transparentColor, opacity);
}

QRect DrawTextWatermark(QImage& frame, const QFont& font, int color, const QString& text, int y,
                        int x, int position) {
  if (frame.isNull()) return {};
  ConvertFrameForOverlay(frame);
  // Measured and drawn for the frame's own resolution, as a painter on the frame would.
  const QSize resolution(frame.dotsPerMeterX(), frame.dotsPerMeterY());
  const std::shared_ptr<const RenderedText> rendered = CachedRenderedText(font, color, text, resolution);
  const auto topLeft = OverlayTopLeft(position, frame.size(), rendered->box, QPoint(x, y));
  if (!topLeft) return {};
  return BlendRenderedText(frame, *rendered, *topLeft);
}
