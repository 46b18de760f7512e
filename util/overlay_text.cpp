/*
 * Renders a text watermark once into a premultiplied glyph picture, then blends that picture into
 * frames. CachedRenderedText keeps a small recently-used cache keyed on font, colour, text and
 * frame resolution, and calls Render only when the key is new. BlendRenderedText shifts the glyphs
 * by their offset, clips them to the frame and mixes each pixel with integer arithmetic. The frame
 * must already be 3- or 4-byte blue-green-red-first, as ConvertFrameForOverlay leaves it.
 */
#include "util/overlay_text.h"

#include "util/recently_used.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstdint>

namespace {

// A colour reference is red + green * 256 + blue * 65536, so 0x0000FF gives red 255, green 0, blue
// 0. Bits above the 24th are masked away.
QColor ColorFromColorRef(int colorRef) {
  return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

QImage WithResolution(QImage image, QSize resolution) {
  image.setDotsPerMeterX(resolution.width());
  image.setDotsPerMeterY(resolution.height());
  return image;
}

RenderedText Render(const QFont& font, int color, const QString& text, QSize resolution) {
  // The 1x1 probe carries the frame's resolution, so the font is measured as a painter on that
  // frame would measure it.
  const QImage probe = WithResolution(QImage(1, 1, QImage::Format_RGB32), resolution);
  const QFontMetrics metrics(font, &probe);
  RenderedText rendered;
  rendered.box = QSize(metrics.horizontalAdvance(text), metrics.height());
  // The ink around the baseline origin, with a margin for antialiased edges and glyphs whose
  // outline leaves their reported bounds.
  const int margin = std::max(2, metrics.height() / 4);
  const QRect ink = metrics.boundingRect(text).adjusted(-margin, -margin, margin, margin);
  // The ink's top is measured from the baseline and is negative above it. With ascent 12 and
  // ink.top -14, the glyphs start 2 rows above the box.
  rendered.offset = QPoint(ink.left(), metrics.ascent() + ink.top());
  rendered.glyphs = WithResolution(QImage(ink.size(), QImage::Format_ARGB32_Premultiplied), resolution);
  rendered.glyphs.fill(Qt::transparent);
  QPainter painter(&rendered.glyphs);
  painter.setFont(font);
  painter.setPen(ColorFromColorRef(color));
  // drawText's y is the baseline, so this puts the ink's top-left at pixel 0, 0 of the glyph
  // picture.
  painter.drawText(-ink.left(), -ink.top(), text);
  return rendered;
}

struct TextKey {
  QFont font;
  int color;
  QString text;
  QSize resolution;
  // The cache looks keys up by equality, and the defaulted operator compares all four fields.
  bool operator==(const TextKey&) const = default;
};

// A watermark per running session, with room to spare.
constexpr std::size_t CachedTexts = 4;

template <int Bytes>
void BlendRow(const QRgb* src, uchar* dst, int count) {
  for (int i = 0; i < count; ++i, dst += Bytes) {
    const QRgb s = src[i];
    const unsigned alpha = qAlpha(s);
    if (alpha == 0) continue;
    const unsigned keep = 255 - alpha;
    // Premultiplied source over the frame; blue, green, red in memory order.
    const unsigned channels[3] = {unsigned(qBlue(s)), unsigned(qGreen(s)), unsigned(qRed(s))};
    // The source is premultiplied, so the result is source + frame * (255 - alpha) / 255, rounded.
    // With alpha 128, source 100 and frame 200, that is 100 + 25527 / 255 = 200. The fourth byte
    // of a 32-bit frame is left as it was.
    for (int c = 0; c < 3; ++c) dst[c] = uchar(channels[c] + (dst[c] * keep + 127) / 255);
  }
}

}  // namespace

std::shared_ptr<const RenderedText> CachedRenderedText(const QFont& font, int color, const QString& text,
                                                       QSize frameResolution) {
  // Never destroyed: a session's hook may still draw while the process runs its exit handlers.
  static auto& recent = *new RecentlyUsed<TextKey, RenderedText>(CachedTexts);
  return recent.Get({font, color, text, frameResolution}, [&] { return Render(font, color, text, frameResolution); });
}

QRect BlendRenderedText(QImage& frame, const RenderedText& text, QPoint topLeft) {
  const QImage& glyphs = text.glyphs;
  // 64 bits: an explicit point may be anywhere in the int range.
  const std::int64_t x = std::int64_t(topLeft.x()) + text.offset.x();
  const std::int64_t y = std::int64_t(topLeft.y()) + text.offset.y();
  const std::int64_t firstColumn = std::max<std::int64_t>(0, -x);
  // With x = -5, glyphs 20 wide and a frame 100 wide, columns 5..20 are drawn.
  const std::int64_t endColumn = std::min<std::int64_t>(glyphs.width(), frame.width() - x);
  const std::int64_t firstRow = std::max<std::int64_t>(0, -y);
  const std::int64_t endRow = std::min<std::int64_t>(glyphs.height(), frame.height() - y);
  if (firstColumn >= endColumn || firstRow >= endRow) return {};
  const int bytes = frame.format() == QImage::Format_BGR888 ? 3 : 4;
  const int count = int(endColumn - firstColumn);
  for (std::int64_t r = firstRow; r < endRow; ++r) {
    const auto* src = reinterpret_cast<const QRgb*>(glyphs.constScanLine(int(r))) + firstColumn;
    uchar* dst = frame.scanLine(int(y + r)) + (x + firstColumn) * bytes;
    if (bytes == 3)
      BlendRow<3>(src, dst, count);
    else
      BlendRow<4>(src, dst, count);
  }
  // At least one pixel lies on the frame, so these values fit in an int.
  return QRect(int(x + firstColumn), int(y + firstRow), count, int(endRow - firstRow));
}
