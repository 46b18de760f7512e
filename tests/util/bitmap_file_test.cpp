/*
 * Checks SaveBitmapFile. Header fields are read back at their fixed little-endian offsets, the
 * first stored pixel is compared byte by byte, and the whole file is decoded again to compare
 * every pixel. A second test covers replacing an existing file and the error for a path that
 * cannot be created.
 */
#include "test_support.h"
#include "util/bitmap_file.h"
#include "util/errors.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Seeded random opaque colours give every run the same pixels, which are then converted to the
// format under test.
QImage Noise(int width, int height, QImage::Format format) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(11);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, random.generate() | 0xFF000000u);
  return image.convertToFormat(format);
}

template <typename T>
T At(const QByteArray& bytes, int offset) {
  return qFromLittleEndian<T>(bytes.constData() + offset);
}

class SaveBitmap : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

// The headers a Windows bitmap reader relies on, the bits per pixel the frame had, and every
// pixel back as it was; odd widths exercise the rows' padding to whole words.
TEST_F(SaveBitmap, KeepsTheFramesBitsPerPixelAndEveryPixel) {
  const struct {
    QImage::Format format;
    int width;
    int bits;
    // Bytes per row are rounded up to a multiple of four: 33 pixels at 24 bits take 99 bytes,
    // padded to 100, and 5 pixels take 15, padded to 16.
    int paddedRow;
  } cases[] = {
      {QImage::Format_RGB32, 33, 32, 132},
      {QImage::Format_BGR888, 33, 24, 100},
      {QImage::Format_BGR888, 32, 24, 96},
      {QImage::Format_RGB888, 5, 24, 16},  // any other format is written with 24 bits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " width " << c.width);
    const QImage frame = Noise(c.width, 7, c.format);
    const QString path = Path("001.bmp");
    SaveBitmapFile(frame, path);
    const QByteArray file = ReadFile(path);
    ASSERT_GE(file.size(), 54);
    EXPECT_EQ(file.left(2), "BM");
    EXPECT_EQ(At<quint32>(file, 2), quint32(file.size()));
    EXPECT_EQ(At<quint32>(file, 10), 54u) << "pixels right after the two headers";
    EXPECT_EQ(At<quint32>(file, 14), 40u) << "BITMAPINFOHEADER";
    EXPECT_EQ(At<qint32>(file, 18), c.width);
    EXPECT_EQ(At<qint32>(file, 22), 7) << "bottom-up rows";
    EXPECT_EQ(At<quint16>(file, 26), 1);
    EXPECT_EQ(At<quint16>(file, 28), c.bits);
    EXPECT_EQ(At<quint32>(file, 30), 0u) << "uncompressed";
    EXPECT_EQ(At<quint32>(file, 34), quint32(c.paddedRow * 7));
    EXPECT_EQ(file.size(), 54 + c.paddedRow * 7);
    // The bottom row comes first, blue byte first.
    const QRgb bottomLeft = frame.pixel(0, 6);
    EXPECT_EQ(quint8(file[54]), qBlue(bottomLeft));
    EXPECT_EQ(quint8(file[55]), qGreen(bottomLeft));
    EXPECT_EQ(quint8(file[56]), qRed(bottomLeft));

    const QImage back(path);
    ASSERT_EQ(back.size(), frame.size());
    EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), frame.convertToFormat(QImage::Format_RGB32));
  }
}

TEST_F(SaveBitmap, ReplacesAnExistingFileAndRaisesWithThePathWhenItCannotWrite) {
  const QString path = Path("002.bmp");
  // A 100000-byte file is written first, so the size check shows the old file was replaced
  // entirely, not overwritten in part.
  WriteFile(path, QByteArray(100000, 'x'));
  SaveBitmapFile(Noise(4, 4, QImage::Format_RGB32), path);
  // A 4x4 RGB32 frame needs 54 header bytes plus 16 pixels of 4 bytes each, with no padding.
  EXPECT_EQ(ReadFile(path).size(), 54 + 4 * 4 * 4);

  const QString unwritable = Path("no/such/folder/003.bmp");
  try {
    SaveBitmapFile(Noise(4, 4, QImage::Format_BGR888), unwritable);
    FAIL() << "no error raised";
  } catch (const VexloError& error) {
    // The message is a fixed text, a CRLF, then the full path.
    EXPECT_EQ(error.message(), QStringLiteral("文件创建失败\r\n") + unwritable);
  }
}

}  // namespace
