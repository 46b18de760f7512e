#pragma once
// Small pictures for the overlay tests and the expected result of a plain copy, worked out pixel
// by pixel with Qt's own pixel access.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>

#include <gtest/gtest.h>

#include <optional>

// Colour references (red in the low byte) and Qt pixels the overlay tests share.
constexpr int White = 0xFFFFFF;
constexpr int Red = 0x0000FF;
constexpr QRgb Grey = 0xFF808080;

inline QImage Filled(QSize size, QImage::Format format, QRgb color) {
  QImage image(size, format);
  image.fill(QColor::fromRgba(color));  // fill(uint) would take a raw pixel value
  return image;
}

// Every pixel a different colour, none of them white or grey, so each one can be traced.
inline QImage DistinctPixels(QSize size, QImage::Format format) {
  QImage image(size, format);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) image.setPixel(x, y, qRgb(3 + x * 5, 7 + y * 11, 40));
  return image;
}

// The frame after `overlay` is copied in at `at`, leaving out pixels of `transparent`.
inline QImage ExpectedCopy(const QImage& frame, const QImage& overlay, QPoint at,
                           std::optional<QRgb> transparent) {
  QImage expected = frame.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      // 64 bits: `at` may be anywhere in the int range.
      const qint64 sourceX = qint64(x) - at.x(), sourceY = qint64(y) - at.y();
      if (sourceX < 0 || sourceX >= overlay.width() || sourceY < 0 || sourceY >= overlay.height()) continue;
      const QRgb pixel = overlay.pixel(int(sourceX), int(sourceY)) | 0xFF000000u;
      if (transparent && pixel == (*transparent | 0xFF000000u)) continue;
      expected.setPixel(x, y, pixel);
    }
  }
  return expected;
}

// Compares colours only (the alpha byte is checked where it matters).
inline ::testing::AssertionResult SamePixels(const QImage& actual, const QImage& expected) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "sizes differ";
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y) & 0xFFFFFF, e = expected.pixel(x, y) & 0xFFFFFF;
      if (a != e)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex
                                             << a << ", expected " << e;
    }
  }
  return ::testing::AssertionSuccess();
}

// The smallest rectangle holding every pixel that differs between the two pictures.
inline QRect ChangedArea(const QImage& before, const QImage& after) {
  QRect area;
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if ((before.pixel(x, y) & 0xFFFFFF) != (after.pixel(x, y) & 0xFFFFFF))
        area |= QRect(x, y, 1, 1);
  return area;
}

// Whether every pixel that differs between the two pictures lies in `area`.
inline ::testing::AssertionResult ChangesLieIn(const QImage& before, const QImage& after, const QRegion& area) {
  for (int y = 0; y < before.height(); ++y)
    for (int x = 0; x < before.width(); ++x)
      if ((before.pixel(x, y) & 0xFFFFFF) != (after.pixel(x, y) & 0xFFFFFF) && !area.contains(QPoint(x, y)))
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " changed outside the area told";
  return ::testing::AssertionSuccess();
}
