/*
 * Tests the picture helpers: loading a file into a bitmap with user-facing errors, smooth
 * stretching, flattening a graphic onto white, saving as JPEG, and copying pixels into a 32-bit
 * preview image. Inputs are built in memory from seeded noise, encoded images and a hand-assembled
 * PNG. A failed load must raise VexloError and leave the caller's bitmap as it was.
 */
#include "test_support.h"
#include "util/errors.h"
#include "util/pictures.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <zlib.h>

namespace {

// Seeded random opaque pixels, so every run and every format conversion starts from the same
// colours.
QImage Noise(int width, int height, quint32 seed) {
  QImage image(width, height, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, random.generate() | 0xFF000000u);
  return image;
}

// Encodes into memory with Qt's writer for the named format, giving a valid file that a test can
// then cut short.
QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// Builds one PNG chunk: the big-endian data length (QDataStream's default byte order), the
// four-letter type and the data, then the zlib CRC-32 of type plus data, so a decoder accepts the
// chunk.
QByteArray PngChunk(const char* type, const QByteArray& data) {
  QByteArray chunk;
  QDataStream out(&chunk, QIODevice::WriteOnly);
  out << quint32(data.size());
  const QByteArray body = QByteArray(type, 4) + data;
  out.writeRawData(body.constData(), int(body.size()));
  out << quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
  return chunk;
}

// A PNG that announces 20000 x 20000 pixels and carries none: decoding it would need gigabytes.
QByteArray HugePng() {
  QByteArray header;
  QDataStream out(&header, QIODevice::WriteOnly);
  // The header gives width and height, 8 bits per sample and colour type 2 (truecolour), with the
  // compression, filter and interlace fields all 0.
  out << quint32(20000) << quint32(20000) << quint8(8) << quint8(2) << quint8(0) << quint8(0)
      << quint8(0);
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
         PngChunk("IDAT", QByteArray(8, '\0')) + PngChunk("IEND", {});
}

struct BadFile {
  const char* name;
  std::function<QByteArray()> content;  // no content: the file is not created
  const char* reason;  // in the user's words
};

class LoadPictureFailures : public ::testing::TestWithParam<BadFile> {};

TEST_P(LoadPictureFailures, RaiseTheStatusAndKeepTheTarget) {
  QTemporaryDir dir;
  const BadFile& bad = GetParam();
  const QString path = dir.filePath(bad.name);
  if (bad.content) WriteFile(path, bad.content());
  // A filled target that is compared with its copy afterwards, to show a failed load changes
  // nothing.
  QImage target(3, 2, QImage::Format_BGR888);
  target.fill(Qt::darkCyan);
  const QImage before = target.copy();
  try {
    LoadPictureFile(path, target);
    FAIL() << "no error raised";
  } catch (const VexloError& error) {
    EXPECT_EQ(error.message(), QString::fromUtf8(bad.reason));
  }
  EXPECT_EQ(target, before);
}

// A missing file, an empty file, text under a picture extension, a PNG cut to 200 bytes and one
// too large to decode each have their own message. The last argument names each case after its
// file's base name.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadPictureFailures,
    ::testing::Values(
        BadFile{"missing.png", nullptr, "文件不存在"},
        BadFile{"empty.png", [] { return QByteArray(); }, "不是能识别的图片格式"},
        BadFile{"notes.jpg", [] { return QByteArray("just some text, not a picture\n"); },
                "不是能识别的图片格式"},
        BadFile{"truncated.png",
                [] { return Encoded(Noise(64, 64, 1), "png").left(200); }, "图片数据已损坏"},
        BadFile{"huge.png", HugePng, "图片太大"}),
    [](const auto& info) { return QFileInfo(info.param.name).baseName().toStdString(); });

// A picture see-through somewhere keeps its alpha (for the overlays to blend by); one whose alpha
// is opaque everywhere, and one without alpha, become a 24-bit bitmap.
TEST(LoadPicture, KeepsTheAlphaOfASeeThroughPictureAndGivesOthers24Bits) {
  QTemporaryDir dir;
  QImage source(4, 3, QImage::Format_ARGB32);
  source.fill(Qt::transparent);
  source.setPixel(1, 1, qRgb(10, 20, 30));
  source.setPixel(2, 1, qRgba(200, 100, 0, 128));
  const QString path = dir.filePath("水印 picture.png");
  ASSERT_TRUE(source.save(path));

  QImage target;
  LoadPictureFile(path, target);
  // A picture with any pixel that is not fully opaque comes back premultiplied, and its
  // half-transparent pixel keeps alpha 128.
  ASSERT_EQ(target.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(target.size(), QSize(4, 3));
  EXPECT_EQ(qAlpha(target.pixel(0, 0)), 0);
  EXPECT_EQ(target.pixel(1, 1), qRgb(10, 20, 30));
  EXPECT_EQ(qAlpha(target.pixel(2, 1)), 128);

  // Once it is opaque everywhere, the same file yields a 24-bit BGR888 bitmap.
  source.fill(qRgba(10, 20, 30, 255));
  ASSERT_TRUE(source.save(path));
  LoadPictureFile(path, target);
  ASSERT_EQ(target.format(), QImage::Format_BGR888);
  EXPECT_EQ(target.pixel(1, 1), qRgb(10, 20, 30));
  const uchar* row = target.constScanLine(1);
  EXPECT_EQ(row[3], 30);  // blue, green, red in memory
  EXPECT_EQ(row[4], 20);
  EXPECT_EQ(row[5], 10);
}

struct StretchCase {
  QImage::Format format;
  QSize to;
};

class Stretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(Stretch, ResizesSmoothlyKeepingFormatAndColour) {
  const StretchCase& c = GetParam();
  QImage bitmap(5, 4, c.format);
  bitmap.fill(QColor(200, 100, 50));
  StretchBitmap(bitmap, c.to.width(), c.to.height());
  EXPECT_EQ(bitmap.size(), c.to);
  EXPECT_EQ(bitmap.format(), c.format);
  // A single-colour fill stays exactly that colour after resampling, whether enlarged, kept at the
  // same size or shrunk.
  EXPECT_EQ(bitmap.pixel(c.to.width() - 1, c.to.height() / 2), qRgb(200, 100, 50));
}

INSTANTIATE_TEST_SUITE_P(Sizes, Stretch,
                         ::testing::Values(StretchCase{QImage::Format_BGR888, {640, 480}},
                                           StretchCase{QImage::Format_BGR888, {5, 4}},
                                           StretchCase{QImage::Format_RGB32, {2, 9}}));

TEST(StretchBitmap, BlendsNeighboursRatherThanRepeatingThem) {
  QImage bitmap(2, 1, QImage::Format_BGR888);
  bitmap.setPixel(0, 0, qRgb(0, 0, 0));
  bitmap.setPixel(1, 0, qRgb(255, 255, 255));
  // When two pixels are stretched to eight, the middle is a blend strictly between black and
  // white, which repeating the nearest pixel would not give.
  StretchBitmap(bitmap, 8, 1);
  const int middle = qRed(bitmap.pixel(4, 0));
  EXPECT_GT(middle, 20);
  EXPECT_LT(middle, 235);
}

TEST(StretchBitmap, EmptySourceAndEmptySize) {
  QImage empty;
  // An empty source stretched to a size gives a white image, and a zero width gives a null image.
  StretchBitmap(empty, 3, 2);
  ASSERT_EQ(empty.size(), QSize(3, 2));
  EXPECT_EQ(empty.pixel(2, 1), qRgb(255, 255, 255));

  QImage bitmap(4, 4, QImage::Format_BGR888);
  StretchBitmap(bitmap, 0, 10);
  EXPECT_TRUE(bitmap.isNull());
}

class GraphicToBitmapFormats : public ::testing::TestWithParam<QImage::Format> {};

TEST_P(GraphicToBitmapFormats, TransparentCornersComeOutWhite) {
  QImage icon(6, 6, QImage::Format_ARGB32);
  icon.fill(Qt::transparent);
  for (int y = 1; y < 5; ++y)
    for (int x = 1; x < 5; ++x) icon.setPixel(x, y, qRgba(0, 128, 255, 255));
  // A 1x1 monochrome target shows that the output sets the size and format itself rather than
  // keeping the target's.
  QImage target(1, 1, QImage::Format_Mono);
  GraphicToBitmap(icon, target, GetParam());
  EXPECT_EQ(target.format(), GetParam());
  EXPECT_EQ(target.size(), QSize(6, 6));
  EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(target.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(target.pixel(3, 3), qRgb(0, 128, 255));
}

INSTANTIATE_TEST_SUITE_P(Formats, GraphicToBitmapFormats,
                         ::testing::Values(QImage::Format_BGR888, QImage::Format_RGB32));

class SaveJpeg : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(SaveJpeg, ReplacesAnExistingFileWithADecodableJpeg) {
  const QString path = Path("001.jpg");
  // A large junk file is written first, so a decodable result shows the whole file was replaced.
  WriteFile(path, QByteArray(100000, 'x'));
  QImage frame(64, 48, QImage::Format_BGR888);
  frame.fill(QColor(30, 160, 90));
  SaveBitmapAsJpeg(frame, path, 80);

  QImageReader reader(path);
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  const QImage decoded = reader.read();
  ASSERT_EQ(decoded.size(), QSize(64, 48));
  EXPECT_FALSE(decoded.isGrayscale());
  const QRgb centre = decoded.pixel(32, 24);
  // JPEG is lossy, so each channel may differ by a few levels.
  EXPECT_NEAR(qRed(centre), 30, 4);
  EXPECT_NEAR(qGreen(centre), 160, 4);
  EXPECT_NEAR(qBlue(centre), 90, 4);
}

TEST_F(SaveJpeg, QualityDecidesHowMuchDetailIsKept) {
  const QImage frame = Noise(128, 128, 7);
  const auto saved = [&](int quality) {
    const QString path = Path(QString("q%1.jpg").arg(quality));
    SaveBitmapAsJpeg(frame, path, quality);
    return ReadFile(path);
  };
  qsizetype previous = 0;
  // For noise, a higher quality gives a bigger file, so the sizes must rise strictly along the
  // list.
  for (int quality : {1, 10, 50, 80, 100}) {
    const qsizetype size = saved(quality).size();
    EXPECT_GT(size, previous) << "quality " << quality;
    previous = size;
  }
  // Outside 1..100 the nearest end is used.
  EXPECT_EQ(saved(0), saved(1));
  EXPECT_EQ(saved(500), saved(100));
}

TEST_F(SaveJpeg, AFileThatCannotBeCreatedRaisesWithThePath) {
  const QString path = Path("no/such/folder/001.jpg");
  QImage frame(8, 8, QImage::Format_BGR888);
  try {
    SaveBitmapAsJpeg(frame, path, 80);
    FAIL() << "no error raised";
  } catch (const VexloError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("文件创建失败\r\n") + path);
  }
}

}  // namespace

namespace {

// The preview's copy: every pixel's colour kept, alpha opaque, whatever the frame's format and
// row padding.
TEST(CopyPixelsAsRgb32, KeepsEveryPixelOfEachFrameFormat) {
  const QImage noise = Noise(37, 23, 7);  // an odd width pads the 24-bit rows
  // RGB888 and BGR888 store their bytes in opposite orders, and both pad 37-pixel rows from 111 to
  // 112 bytes, while RGB32 rows need no padding. The copy must follow each frame's own layout.
  for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_RGB32, QImage::Format_RGB888}) {
    SCOPED_TRACE(int(format));
    const QImage frame = noise.convertToFormat(format);
    QImage copy(frame.size(), QImage::Format_RGB32);
    // Starting from black, any pixel left uncopied fails the comparison.
    copy.fill(0u);
    CopyPixelsAsRgb32(frame, copy);
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) ASSERT_EQ(copy.pixel(x, y), noise.pixel(x, y)) << x << "," << y;
  }
}

// The preview copies only the part the window shows: those pixels, clipped to the picture, and
// nothing around them.
TEST(CopyPixelsAsRgb32, CopiesOnlyThePartClippedToThePicture) {
  const QImage noise = Noise(37, 23, 3);
  // The parts lie inside, run past the right and bottom, start at negative coordinates, cover the
  // whole picture, lie fully outside, or are empty.
  const QRect parts[] = {{5, 4, 11, 7}, {30, 18, 20, 20}, {-3, -2, 6, 5}, {0, 0, 37, 23}, {40, 0, 5, 5}, {}};
  for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_RGB32, QImage::Format_RGB888}) {
    const QImage frame = noise.convertToFormat(format);
    for (const QRect& part : parts) {
      SCOPED_TRACE(testing::Message() << int(format) << " part " << part.x() << "," << part.y() << " "
                                      << part.width() << "x" << part.height());
      QImage copy(frame.size(), QImage::Format_RGB32);
      // An opaque sentinel colour that must survive wherever the clipped part does not reach.
      copy.fill(0xFF010203u);
      CopyPixelsAsRgb32(frame, copy, part);
      for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
          ASSERT_EQ(copy.pixel(x, y), part.contains(x, y) ? noise.pixel(x, y) : 0xFF010203u) << x << "," << y;
    }
  }
}

TEST(CopyPixelsAsRgb32, LeavesATargetOfAnotherSizeAlone) {
  QImage target(8, 8, QImage::Format_RGB32);
  target.fill(0xFF112233u);
  // A 9x8 frame copied into an 8x8 target, and a null frame, both leave the target unchanged.
  CopyPixelsAsRgb32(Noise(9, 8, 1).convertToFormat(QImage::Format_BGR888), target);
  CopyPixelsAsRgb32(QImage(), target);
  EXPECT_EQ(target.pixel(0, 0), 0xFF112233u);
}

}  // namespace
