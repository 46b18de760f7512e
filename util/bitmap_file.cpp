#include "util/bitmap_file.h"

#include "util/errors.h"
#include "util/file_helpers.h"

#include <QByteArray>
#include <QSaveFile>
#include <QtEndian>


namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr quint32 kUncompressed = 0;     // BI_RGB
constexpr qint32 kPixelsPerMetre = 3780;  // 96 dots per inch

template <typename T>
void Append(QByteArray& bytes, T value) {
  const T little = qToLittleEndian(value);
  bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// Rows run bottom-up, each padded to a whole number of 32-bit words.
QByteArray BitmapFileBytes(const QImage& pixels, int bitsPerPixel) {
  const int rowBytes = pixels.width() * bitsPerPixel / 8;
  const int paddedRow = (rowBytes + 3) / 4 * 4;
  const quint32 imageSize = quint32(paddedRow) * quint32(pixels.height());
  const quint32 offset = kFileHeaderSize + kInfoHeaderSize;
  QByteArray bytes;
  bytes.reserve(int(offset + imageSize));
  bytes.append("BM", 2);
  Append<quint32>(bytes, offset + imageSize);
  Append<quint32>(bytes, 0);  // two reserved words
  Append<quint32>(bytes, offset);
  Append<quint32>(bytes, kInfoHeaderSize);
  Append<qint32>(bytes, pixels.width());
  Append<qint32>(bytes, pixels.height());
  Append<quint16>(bytes, 1);  // planes
  Append<quint16>(bytes, quint16(bitsPerPixel));
  Append<quint32>(bytes, kUncompressed);
  Append<quint32>(bytes, imageSize);
  Append<qint32>(bytes, kPixelsPerMetre);
  Append<qint32>(bytes, kPixelsPerMetre);
  Append<quint32>(bytes, 0);  // colours used: none, no palette
  Append<quint32>(bytes, 0);  // important colours: all
  const QByteArray padding(paddedRow - rowBytes, '\0');
  for (int y = pixels.height() - 1; y >= 0; --y) {
    bytes.append(reinterpret_cast<const char*>(pixels.constScanLine(y)), rowBytes);
    bytes.append(padding);
  }
  return bytes;
}

}  // namespace

void SaveBitmapFile(const QImage& bitmap, const QString& path) {
  // Both layouts are already the file's byte order (blue, green, red[, unused]) on
  // little-endian machines: Format_RGB32 is 0xffRRGGBB, Format_BGR888 is B, G, R.
  const bool thirtyTwo = bitmap.depth() == 32;
  const QImage pixels = bitmap.convertToFormat(thirtyTwo ? QImage::Format_RGB32 : QImage::Format_BGR888);
  const QString file = NormalizedPath(path);
  // Written beside the target and renamed over it, so an old picture is never left half written.
  QSaveFile output(file);
  if (!output.open(QIODevice::WriteOnly) || output.write(BitmapFileBytes(pixels, thirtyTwo ? 32 : 24)) < 0 ||
      !output.commit())
    throw VexloError(QStringLiteral("文件创建失败\r\n") + file);
}
