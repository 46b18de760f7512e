// The preview's copy of each frame, written straight into the format the screen takes.

#include "util/pictures.h"

#include <libyuv.h>

#include <cstring>

void CopyPixelsAsRgb32(const QImage& source, QImage& target) {
  if (source.isNull() || target.size() != source.size()) return;
  if (source.format() == QImage::Format_BGR888) {
    // libyuv's RGB24 is blue, green, red in memory and its ARGB is Qt's RGB32 on little-endian
    // machines; the alpha byte comes out 0xff as RGB32 wants.
    libyuv::RGB24ToARGB(source.constBits(), int(source.bytesPerLine()), target.bits(), int(target.bytesPerLine()),
                        source.width(), source.height());
    return;
  }
  const QImage rgb32 = source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
  const size_t rowBytes = size_t(rgb32.width()) * 4;
  for (int y = 0; y < rgb32.height(); ++y) std::memcpy(target.scanLine(y), rgb32.constScanLine(y), rowBytes);
}
