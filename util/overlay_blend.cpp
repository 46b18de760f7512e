// The pixel step of overlay drawing: rows of 3- or 4-byte pixels (blue, green, red first),
// addressed once per row, integer arithmetic only.

#include "util/overlay.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cstdint>
#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
              "32-bit Qt pixels must hold blue, green, red in their first three bytes");

namespace {

// A pixel's colour as its first three bytes read little-endian: blue | green << 8 | red << 16.
using PackedColor = std::uint32_t;

// Never equal to a packed pixel, which has only 24 bits.
constexpr PackedColor NoTransparentColor = 0xFFFFFFFFu;

PackedColor PackedFromColorRef(int colorRef) {
  if (colorRef < 0 || colorRef > 0xFFFFFF) return NoTransparentColor;
  const auto c = static_cast<std::uint32_t>(colorRef);
  return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16);
}

int ColorRefFromRgb(QRgb rgb) { return qRed(rgb) | qGreen(rgb) << 8 | qBlue(rgb) << 16; }

template <int Bytes>
PackedColor LoadPixel(const uchar* p) {
  if constexpr (Bytes == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFF;
  } else {
    return PackedColor(p[0]) | PackedColor(p[1]) << 8 | PackedColor(p[2]) << 16;
  }
}

// Writes blue, green, red; the fourth byte of a 32-bit pixel is left as it was.
inline void StorePixel(uchar* p, PackedColor c) {
  p[0] = uchar(c);
  p[1] = uchar(c >> 8);
  p[2] = uchar(c >> 16);
}

// Finds, eight pixels at a time, which overlay pixels have the transparent colour, so that
// transparent stretches (the inside of a photo frame) and opaque ones cost a few word operations
// per eight pixels instead of a test per pixel.
class TransparencyTest {
 public:
  explicit TransparencyTest(PackedColor transparent) : transparent_(transparent) {
    uchar pattern[24];
    for (int i = 0; i < 24; ++i) pattern[i] = uchar(transparent >> (8 * (i % 3)));
    std::memcpy(pattern_, pattern, sizeof pattern);
  }

  bool Matches(PackedColor c) const { return c == transparent_; }

  // Bit k set: pixel k of the eight starting at p is transparent.
  template <int Bytes>
  unsigned Mask8(const uchar* p) const {
    if (transparent_ == NoTransparentColor) return 0;
    if constexpr (Bytes == 4) {
      unsigned mask = 0;
      for (int k = 0; k < 8; ++k) mask |= unsigned(LoadPixel<4>(p + 4 * k) == transparent_) << k;
      return mask;
    } else {
      std::uint64_t difference[3];
      std::memcpy(difference, p, 24);
      for (int word = 0; word < 3; ++word) difference[word] ^= pattern_[word];
      // The common cases first: all eight transparent, or not one byte in common.
      if ((difference[0] | difference[1] | difference[2]) == 0) return 0xFF;
      if (!HasZeroByte(difference[0]) && !HasZeroByte(difference[1]) && !HasZeroByte(difference[2]))
        return 0;
      // One bit per matching byte over the 24 bytes, then a pixel matches when all three do.
      std::uint32_t bytes = 0;
      for (int word = 0; word < 3; ++word) bytes |= std::uint32_t(ZeroByteBits(difference[word])) << (8 * word);
      const std::uint32_t whole = bytes & (bytes >> 1) & (bytes >> 2);
      unsigned mask = 0;
      for (int k = 0; k < 8; ++k) mask |= ((whole >> (3 * k)) & 1u) << k;
      return mask;
    }
  }

 private:
  static bool HasZeroByte(std::uint64_t v) {
    return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0;
  }

  // Bit k set when byte k of v is zero.
  static unsigned ZeroByteBits(std::uint64_t v) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t high = ~(((v & low7) + low7) | v | low7);  // 0x80 in each zero byte
    // Gathers the eight 0x80 bits into the top byte; no two products overlap, so no carries.
    return unsigned(((high >> 7) * 0x0102040810204080ULL) >> 56);
  }

  PackedColor transparent_;
  std::uint64_t pattern_[3];
};

// Opacity 100: opaque pixels replace the frame's.
template <int SrcBytes, int DstBytes>
void CopyRow(const uchar* src, uchar* dst, int count, const TransparencyTest& test) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const uchar* s = src + i * SrcBytes;
    uchar* d = dst + i * DstBytes;
    const unsigned transparent = test.Mask8<SrcBytes>(s);
    if (transparent == 0xFF) continue;
    if (transparent == 0 && SrcBytes == 3 && DstBytes == 3) {
      std::memcpy(d, s, 24);
      continue;
    }
    for (int k = 0; k < 8; ++k) {
      if (!((transparent >> k) & 1u)) StorePixel(d + k * DstBytes, LoadPixel<SrcBytes>(s + k * SrcBytes));
    }
  }
  for (; i < count; ++i) {
    const PackedColor c = LoadPixel<SrcBytes>(src + i * SrcBytes);
    if (!test.Matches(c)) StorePixel(dst + i * DstBytes, c);
  }
}

int MixChannel(int frameValue, int overlayValue, int opacity) {
  // 64 bits: the opacity is any int, and the result is clamped rather than wrapped.
  const std::int64_t mixed = (std::int64_t(frameValue) * (100 - std::int64_t(opacity)) +
                              std::int64_t(overlayValue) * opacity) / 100;
  return int(std::clamp<std::int64_t>(mixed, 0, 255));
}

template <int SrcBytes, int DstBytes>
void MixRow(const uchar* src, uchar* dst, int count, const TransparencyTest& test, int opacity) {
  for (int i = 0; i < count; ++i) {
    const uchar* s = src + i * SrcBytes;
    if (test.Matches(LoadPixel<SrcBytes>(s))) continue;
    uchar* d = dst + i * DstBytes;
    for (int channel = 0; channel < 3; ++channel) d[channel] = uchar(MixChannel(d[channel], s[channel], opacity));
  }
}

template <int SrcBytes, int DstBytes>
void BlendRows(const uchar* src, qsizetype srcStride, uchar* dst, qsizetype dstStride, int rows,
               int columns, const TransparencyTest& test, int opacity) {
  for (int r = 0; r < rows; ++r, src += srcStride, dst += dstStride) {
    if (opacity == 100)
      CopyRow<SrcBytes, DstBytes>(src, dst, columns, test);
    else
      MixRow<SrcBytes, DstBytes>(src, dst, columns, test, opacity);
  }
}

int PixelBytes(const QImage& image) { return image.format() == QImage::Format_BGR888 ? 3 : 4; }

// The overlay in a format the rows can read, turned when asked; a shallow copy in the usual case.
QImage ReadableOverlay(const QImage& overlay, double angle, PackedColor transparent) {
  QImage readable = overlay;
  const auto format = overlay.format();
  if (format != QImage::Format_BGR888 && format != QImage::Format_RGB32 &&
      format != QImage::Format_ARGB32)
    readable = overlay.convertToFormat(QImage::Format_RGB32);
  if (angle == 0) return readable;

  QTransform turn;
  turn.rotate(angle);
  const QRect bounds = turn.mapRect(QRectF(readable.rect())).toAlignedRect();
  QImage turned(bounds.size(), QImage::Format_RGB32);
  // A packed colour is an RGB32 pixel without its alpha byte.
  turned.fill(0xFF000000u | (transparent & 0xFFFFFF));
  QPainter painter(&turned);
  painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  painter.translate(-bounds.topLeft());
  painter.setTransform(turn, true);
  painter.drawImage(0, 0, readable);
  return turned;
}

}  // namespace

void BlendPixels(QImage& frame, const QImage& overlay, QPoint topLeft, double angle,
                 int transparentColor, int opacity) {
  if (frame.isNull() || overlay.isNull()) return;
  ConvertFrameForOverlay(frame);
  if (transparentColor == OverlayTopLeftColor) transparentColor = ColorRefFromRgb(overlay.pixel(0, 0));
  if (opacity == 0) return;
  const PackedColor transparent = PackedFromColorRef(transparentColor);
  const QImage source = ReadableOverlay(overlay, angle, transparent);

  // Clip in 64 bits: an explicit point may be anywhere in the int range.
  const std::int64_t x = topLeft.x(), y = topLeft.y();
  const std::int64_t firstColumn = std::max<std::int64_t>(0, -x);
  const std::int64_t endColumn = std::min<std::int64_t>(source.width(), frame.width() - x);
  const std::int64_t firstRow = std::max<std::int64_t>(0, -y);
  const std::int64_t endRow = std::min<std::int64_t>(source.height(), frame.height() - y);
  if (firstColumn >= endColumn || firstRow >= endRow) return;

  const int srcBytes = PixelBytes(source), dstBytes = PixelBytes(frame);
  const qsizetype srcStride = source.bytesPerLine(), dstStride = frame.bytesPerLine();
  const uchar* src = source.constBits() + firstRow * srcStride + firstColumn * srcBytes;
  uchar* dst = frame.bits() + (y + firstRow) * dstStride + (x + firstColumn) * dstBytes;
  const int rows = int(endRow - firstRow), columns = int(endColumn - firstColumn);
  const TransparencyTest test(transparent);

  if (srcBytes == 3 && dstBytes == 3)
    BlendRows<3, 3>(src, srcStride, dst, dstStride, rows, columns, test, opacity);
  else if (srcBytes == 3)
    BlendRows<3, 4>(src, srcStride, dst, dstStride, rows, columns, test, opacity);
  else if (dstBytes == 3)
    BlendRows<4, 3>(src, srcStride, dst, dstStride, rows, columns, test, opacity);
  else
    BlendRows<4, 4>(src, srcStride, dst, dstStride, rows, columns, test, opacity);
}
