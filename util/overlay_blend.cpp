// The pixel step of overlay drawing: rows of 3- or 4-byte pixels (blue, green, red first),
// addressed once per row, integer arithmetic only, along the overlay's opaque spans.

#include "util/overlay.h"
#include "util/overlay_spans.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
              "32-bit Qt pixels must hold blue, green, red in their first three bytes");

namespace {

PackedColor PackedFromColorRef(int colorRef) {
  if (colorRef < 0 || colorRef > 0xFFFFFF) return NoTransparentColor;
  const auto c = static_cast<std::uint32_t>(colorRef);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16);
}

int ColorRefFromRgb(QRgb rgb) { return qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16; }

// Opacity 100: the overlay's pixels replace the frame's; the fourth byte of a 32-bit frame
// pixel is left as it was.
template <int SrcBytes, int DstBytes>
void CopyPixels(const uchar* src, uchar* dst, int count) {
  if constexpr (SrcBytes == 3 && DstBytes == 3) {
    std::memcpy(dst, src, std::size_t(count) * 3);
  } else {
    for (int i = 0; i < count; ++i) std::memcpy(dst + i * DstBytes, src + i * SrcBytes, 3);
  }
}

int MixChannel(int frameValue, int overlayValue, int opacity) {
  // 64 bits: the opacity is any int, and the result is clamped rather than wrapped.
  const std::int64_t mixed = (std::int64_t(frameValue) * (100 - std::int64_t(opacity)) +
                              std::int64_t(overlayValue) * opacity) / 100;
  return int(std::clamp<std::int64_t>(mixed, 0, 255));
}

// A see-through picture (premultiplied blue, green, red, alpha) over the frame, its alpha scaled
// by the opacity.
template <int DstBytes>
void AlphaPixels(const uchar* src, uchar* dst, int count, int opacity) {
  const int weight = std::clamp(opacity, 0, 100);
  for (int i = 0; i < count; ++i, src += 4, dst += DstBytes) {
    const int keep = 25500 - src[3] * weight;  // what is left of the frame, in 1/25500
    for (int channel = 0; channel < 3; ++channel)
      dst[channel] = uchar(std::min(255, (src[channel] * weight * 255 + dst[channel] * keep) / 25500));
  }
}

template <int SrcBytes, int DstBytes>
void MixPixels(const uchar* src, uchar* dst, int count, int opacity) {
  for (int i = 0; i < count; ++i, src += SrcBytes, dst += DstBytes) {
    for (int channel = 0; channel < 3; ++channel) dst[channel] = uchar(MixChannel(dst[channel], src[channel], opacity));
  }
}

// The overlay's rows [firstRow, firstRow + rows) and columns [firstColumn, endColumn), drawn
// where they are not transparent; src and dst address the first of those rows, and overlay
// column c lands on frame column x + c.
template <int SrcBytes, int DstBytes>
void BlendRows(const OpaqueSpans& spans, const uchar* src, qsizetype srcStride, uchar* dst, qsizetype dstStride,
               int firstRow, int rows, int firstColumn, int endColumn, std::int64_t x, int opacity,
               bool seeThrough) {
  for (int r = firstRow; r < firstRow + rows; ++r, src += srcStride, dst += dstStride) {
    for (const OpaqueSpan* span = spans.RowBegin(r); span != spans.RowEnd(r); ++span) {
      const int start = std::max(span->start, firstColumn);
      const int end = std::min(span->start + span->length, endColumn);
      if (start >= end) continue;
      uchar* target = dst + (x + start) * DstBytes;
      if constexpr (SrcBytes == 4) {
        if (seeThrough) {
          AlphaPixels<DstBytes>(src + start * 4, target, end - start, opacity);
          continue;
        }
      }
      if (opacity == 100)
        CopyPixels<SrcBytes, DstBytes>(src + start * SrcBytes, target, end - start);
      else
        MixPixels<SrcBytes, DstBytes>(src + start * SrcBytes, target, end - start, opacity);
    }
  }
}

int PixelBytes(const QImage& image) { return image.format() == QImage::Format_BGR888 ? 3 : 4; }

// The overlay in a format the rows can read, turned when asked; a shallow copy in the usual case.
QImage ReadableOverlay(const QImage& overlay, double angle, PackedColor transparent) {
  QImage readable = overlay;
  const auto format = overlay.format();
  const bool seeThrough = format == QImage::Format_ARGB32_Premultiplied;
  if (format != QImage::Format_BGR888 && format != QImage::Format_RGB32 &&
      format != QImage::Format_ARGB32 && !seeThrough)
    readable = overlay.convertToFormat(QImage::Format_RGB32);
  if (angle == 0) return readable;

  QTransform turn;
  turn.rotate(angle);
  const QRect bounds = turn.mapRect(QRectF(readable.rect())).toAlignedRect();
  QImage turned(bounds.size(), seeThrough ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  // A packed colour is an RGB32 pixel without its alpha byte; a see-through picture's new corners
  // are wholly transparent.
  turned.fill(seeThrough ? 0u : 0xFF000000u | (transparent & 0xFFFFFF));
  QPainter painter(&turned);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.translate(-bounds.topLeft());
  painter.setTransform(turn, true);
  painter.drawImage(0, 0, readable);
  return turned;
}

bool SeeThrough(const QImage& overlay) { return overlay.format() == QImage::Format_ARGB32_Premultiplied; }

PackedColor TransparentOf(const QImage& overlay, int transparentColor) {
  // A see-through picture is drawn by its alpha, whatever colour the caller names.
  if (SeeThrough(overlay)) return NoTransparentColor;
  if (transparentColor == OverlayTopLeftColor) transparentColor = ColorRefFromRgb(overlay.pixel(0, 0));
  return PackedFromColorRef(transparentColor);
}

// The caller's own picture, drawn frame after frame, keeps its spans; a converted or turned
// copy is new on every call.
std::shared_ptr<const OpaqueSpans> SpansOf(const QImage& source, const QImage& overlay, PackedColor transparent) {
  return source.cacheKey() == overlay.cacheKey() ? CachedOpaqueSpans(source, transparent)
                                                 : std::make_shared<const OpaqueSpans>(source, transparent);
}

}  // namespace

QRegion OverlayCover(QSize frameSize, const QImage& overlay, QPoint topLeft, int transparentColor) {
  if (overlay.isNull()) return {};
  // Off the frame, the overlay covers nothing; on it, its place fits in an int.
  const QRect frame(QPoint(0, 0), frameSize);
  if (std::int64_t(topLeft.x()) + overlay.width() <= 0 || std::int64_t(topLeft.y()) + overlay.height() <= 0 ||
      topLeft.x() >= frame.width() || topLeft.y() >= frame.height())
    return {};
  // What a see-through picture leaves of the frame depends on the frame: it covers nothing.
  if (SeeThrough(overlay)) return {};
  const PackedColor transparent = TransparentOf(overlay, transparentColor);
  const QImage source = ReadableOverlay(overlay, 0, transparent);
  return SpansOf(source, overlay, transparent)->Core().translated(topLeft) & frame;
}

QRegion BlendPixels(QImage& frame, const QImage& overlay, QPoint topLeft, double angle,
                    int transparentColor, int opacity) {
  if (frame.isNull() || overlay.isNull()) return {};
  ConvertFrameForOverlay(frame);
  if (opacity == 0) return {};
  const PackedColor transparent = TransparentOf(overlay, transparentColor);
  const QImage source = ReadableOverlay(overlay, angle, transparent);

  // Clip in 64 bits: an explicit point may be anywhere in the int range.
  const std::int64_t x = topLeft.x(), y = topLeft.y();
  const std::int64_t firstColumn = std::max<std::int64_t>(0, -x);
  const std::int64_t endColumn = std::min<std::int64_t>(source.width(), frame.width() - x);
  const std::int64_t firstRow = std::max<std::int64_t>(0, -y);
  const std::int64_t endRow = std::min<std::int64_t>(source.height(), frame.height() - y);
  if (firstColumn >= endColumn || firstRow >= endRow) return {};

  const std::shared_ptr<const OpaqueSpans> spans = SpansOf(source, overlay, transparent);
  const int srcBytes = PixelBytes(source), dstBytes = PixelBytes(frame);
  const qsizetype srcStride = source.bytesPerLine(), dstStride = frame.bytesPerLine();
  const uchar* src = source.constBits() + firstRow * srcStride;
  uchar* dst = frame.bits() + (y + firstRow) * dstStride;
  const int rows = int(endRow - firstRow), first = int(firstColumn), end = int(endColumn), top = int(firstRow);
  const bool seeThrough = SeeThrough(source);

  if (srcBytes == 3 && dstBytes == 3)
    BlendRows<3, 3>(*spans, src, srcStride, dst, dstStride, top, rows, first, end, x, opacity, false);
  else if (srcBytes == 3)
    BlendRows<3, 4>(*spans, src, srcStride, dst, dstStride, top, rows, first, end, x, opacity, false);
  else if (dstBytes == 3)
    BlendRows<4, 3>(*spans, src, srcStride, dst, dstStride, top, rows, first, end, x, opacity, seeThrough);
  else
    BlendRows<4, 4>(*spans, src, srcStride, dst, dstStride, top, rows, first, end, x, opacity, seeThrough);
  // Some of the overlay lies on the frame, so its place fits in an int.
  return spans->Outline().translated(int(x), int(y)) & frame.rect();
}
