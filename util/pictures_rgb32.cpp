// The preview's copy of each frame, written straight into the format the screen takes.

#include "util/pictures.h"

#include <libyuv.h>

#include <cstring>

void CopyPixelsAsRgb32(const QImage& source, QImage& target) { CopyPixelsAsRgb32(source, target, source.rect()); }

void CopyPixelsAsRgb32(const QImage& source, QImage& target, const QRect& part) {
  if (source.isNull() || target.size() != source.size()) return;
  const QRect copied = part & source.rect();
  if (copied.isEmpty()) return;
  const int x = copied.x(), y = copied.y();
  uchar* to = target.scanLine(y) + x * 4;
  if (source.format() == QImage::Format_BGR888) {
    // libyuv's RGB24 is blue, green, red in memory and its ARGB is Qt's RGB32 on little-endian
    // machines; the alpha byte comes out 0xff as RGB32 wants.
    libyuv::RGB24ToARGB(source.constScanLine(y) + x * 3, int(source.bytesPerLine()), to, int(target.bytesPerLine()),
                        copied.width(), copied.height());
    return;
  }
  const QImage rgb32 = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  const size_t rowBytes = size_t(copied.width()) * 4;
  for (int row = y; row <= copied.bottom(); ++row, to += target.bytesPerLine())
    std::memcpy(to, rgb32.constScanLine(row) + x * 4, rowBytes);
}
