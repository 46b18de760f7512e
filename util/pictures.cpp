#include "util/pictures.h"

#include "util/errors.h"
#include "util/file_helpers.h"

#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>

namespace {

// Pictures above this many pixels are refused before decoding: 8192 x 8192 at 4 bytes a pixel is
// already 256 MiB, and a photo frame or watermark never needs more.
constexpr qint64 kMaxPicturePixels = qint64(8192) * 8192;

// The reason in the user's words; the message box shows it under the file's name.
[[noreturn]] void RaisePictureError(const QString& reason) { throw VexloError(reason); }

const QString kPictureTooLarge = QStringLiteral("图片太大");

QString ReaderErrorText(QImageReader::ImageReaderError error) {
  switch (error) {
    case QImageReader::FileNotFoundError: return QStringLiteral("文件不存在");
    case QImageReader::DeviceError: return QStringLiteral("文件不能读取");
    case QImageReader::UnsupportedFormatError: return QStringLiteral("不是能识别的图片格式");
    case QImageReader::InvalidDataError:
    case QImageReader::UnknownError: break;
  }
  return QStringLiteral("图片数据已损坏");
}

// Drawn on white: see-through parts of a picture come out white, whatever its format.
QImage OnWhite(const QImage& picture, QImage::Format format) {
  QImage canvas(picture.size(), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.drawImage(0, 0, picture);
  painter.end();
  return canvas.convertToFormat(format);
}

bool IsOpaque(const QImage& premultiplied) {
  for (int y = 0; y < premultiplied.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
    for (int x = 0; x < premultiplied.width(); ++x)
      if (qAlpha(row[x]) != 255) return false;
  }
  return true;
}

}  // namespace

void LoadPictureFile(const QString& path, QImage& target) {
  QImageReader reader(NormalizedPath(path));
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
    RaisePictureError(kPictureTooLarge);
  QImage picture;
  if (!reader.read(&picture)) RaisePictureError(ReaderErrorText(reader.error()));
  if (qint64(picture.width()) * picture.height() > kMaxPicturePixels) RaisePictureError(kPictureTooLarge);
  // A picture that is see-through somewhere keeps its alpha, and is blended by it; any other
  // becomes a 24-bit bitmap.
  if (picture.hasAlphaChannel()) {
    QImage seeThrough = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (!IsOpaque(seeThrough)) {
      target = std::move(seeThrough);
      return;
    }
  }
  target = picture.convertToFormat(QImage::Format_BGR888);
}

void StretchBitmap(QImage& bitmap, int width, int height) {
  if (width <= 0 || height <= 0) {
    bitmap = QImage();
    return;
  }
  if (bitmap.isNull()) {
    // Nothing to stretch: a white picture, which a photo frame treats as all see-through.
    bitmap = QImage(width, height, QImage::Format_BGR888);
    bitmap.fill(Qt::white);
    return;
  }
  const QImage::Format format = bitmap.format();
  bitmap = bitmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
               .convertToFormat(format);
}

void GraphicToBitmap(const QImage& graphic, QImage& target, QImage::Format format) {
  target = graphic.isNull() ? QImage() : OnWhite(graphic, format);
}

void SaveBitmapAsJpeg(const QImage& bitmap, const QString& path, int quality) {
  const QString file = NormalizedPath(path);
  // Written beside the target and renamed over it, so an old picture is never left half written.
  QSaveFile output(file);
  QImageWriter writer(&output, "jpeg");
  writer.setQuality(std::clamp(quality, 1, 100));
  if (!output.open(QIODevice::WriteOnly) ||
      !writer.write(bitmap.convertToFormat(QImage::Format_RGB888)) || !output.commit())
    throw VexloError(QStringLiteral("文件创建失败\r\n") + file);
}
