// Writing the text watermark: where it lands, what it leaves alone, its colour, its clipping.

#include "overlay_fixtures.h"
#include "util/overlay.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>

namespace {

QFont TestFont(int pixelSize) {
  QFont font("DejaVu Sans");
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return font;
}

bool HasPixel(const QImage& image, QRgb color) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) return true;
  return false;
}

class TextWatermarkCell : public ::testing::TestWithParam<std::tuple<int, QImage::Format>> {};

// Codes 0..8 on a frame three times the text's size each way: the text stays in its ninth.
TEST_P(TextWatermarkCell, LandsInTheCellOfItsCodeInItsColour) {
  const auto [code, format] = GetParam();
  const QFont font = TestFont(24);
  const QString text = "Vexlo 水印";
  const QImage before = Filled({600, 240}, format, Grey);
  const QFontMetrics metrics(font, &before);
  ASSERT_LT(metrics.horizontalAdvance(text), 200);
  ASSERT_LT(metrics.height(), 80);

  QImage frame = before;
  const QRect drawn = DrawTextWatermark(frame, font, Red, text, 0, 0, code);

  EXPECT_EQ(frame.format(), format);
  EXPECT_TRUE(ChangesLieIn(before, frame, drawn));
  const QRect cell(code % 3 * 200, code / 3 * 80, 200, 80);  // row by row
  const QRect changed = ChangedArea(before, frame);
  ASSERT_FALSE(changed.isEmpty());
  EXPECT_TRUE(cell.contains(changed)) << changed.x() << "," << changed.y() << " "
                                      << changed.width() << "x" << changed.height();
  EXPECT_TRUE(HasPixel(frame, qRgb(255, 0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Codes, TextWatermarkCell,
                         ::testing::Combine(::testing::Range(0, 9),
                                            ::testing::Values(QImage::Format_BGR888, QImage::Format_RGB32)));

TEST(TextWatermark, FlushAgainstTheEdgesOfItsCorner) {
  const QFont font = TestFont(24);
  const QImage before = Filled({300, 120}, QImage::Format_BGR888, Grey);
  // "H" has no descender: its stem starts near the left edge and stands on the baseline.
  const QFontMetrics metrics(font, &before);

  QImage topLeft = before;
  DrawTextWatermark(topLeft, font, Red, "H", 0, 0, 0);
  const QRect first = ChangedArea(before, topLeft);
  EXPECT_LE(first.left(), 4);
  EXPECT_LE(first.top(), metrics.ascent() - metrics.capHeight() + 1);

  QImage bottomRight = before;
  DrawTextWatermark(bottomRight, font, Red, "H", 0, 0, 8);
  const QRect last = ChangedArea(before, bottomRight);
  EXPECT_GE(last.right(), 300 - 6);
  EXPECT_NEAR(last.bottom(), 120 - 1 - metrics.descent(), 1);
}

TEST(TextWatermark, ExplicitPointAndNoneCode) {
  const QFont font = TestFont(16);
  const QImage before = Filled({200, 100}, QImage::Format_RGB32, Grey);
  const QFontMetrics metrics(font, &before);

  QImage frame = before;
  DrawTextWatermark(frame, font, Red, "Quillon", 40, 70, OverlayPositionExplicit);
  const QRect changed = ChangedArea(before, frame);
  EXPECT_TRUE(QRect(68, 40, metrics.horizontalAdvance("Quillon") + 4, metrics.height()).contains(changed));

  frame = before;
  DrawTextWatermark(frame, font, Red, "Quillon", 40, 70, OverlayPositionNone);
  EXPECT_TRUE(SamePixels(frame, before));
}

// A font larger than the frame at the bottom-right corner starts above and left of it: the
// frame shows exactly that window of the text drawn in full on a larger canvas.
TEST(TextWatermark, LargerThanTheFrameIsCutAtLeftAndTop) {
  const QFont font = TestFont(90);
  const QString text = "Wg";
  const QSize frameSize(50, 40);
  QImage frame = Filled(frameSize, QImage::Format_BGR888, Grey);
  const QFontMetrics metrics(font, &frame);
  const QPoint at(frameSize.width() - metrics.horizontalAdvance(text), frameSize.height() - metrics.height());
  ASSERT_LT(at.x(), 0);
  ASSERT_LT(at.y(), 0);

  DrawTextWatermark(frame, font, Red, text, 0, 0, 8);

  const QPoint margin(200, 200);
  QImage canvas = Filled({400, 400}, QImage::Format_BGR888, Grey);
  DrawTextWatermark(canvas, font, Red, text, margin.y() + at.y(), margin.x() + at.x(), OverlayPositionExplicit);
  EXPECT_TRUE(SamePixels(frame, canvas.copy(QRect(margin, frameSize))));
  EXPECT_FALSE(SamePixels(frame, Filled(frameSize, QImage::Format_BGR888, Grey)));
}

}  // namespace

namespace {

// Where `painted` shows the pen's colour or the untouched background, `drawn` must show the
// same; elsewhere (antialiased edges) the two may differ by up to `edgeTolerance` per channel.
::testing::AssertionResult SameGlyphs(const QImage& drawn, const QImage& painted, QRgb pen, QRgb background,
                                      int edgeTolerance) {
  for (int y = 0; y < painted.height(); ++y) {
    for (int x = 0; x < painted.width(); ++x) {
      const QRgb p = painted.pixel(x, y) & 0xFFFFFF, d = drawn.pixel(x, y) & 0xFFFFFF;
      const bool solid = p == (pen & 0xFFFFFF) || p == (background & 0xFFFFFF);
      const int difference = std::max({std::abs(qRed(p) - qRed(d)), std::abs(qGreen(p) - qGreen(d)),
                                       std::abs(qBlue(p) - qBlue(d))});
      if ((solid && p != d) || difference > edgeTolerance)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << d
                                             << ", a painter gives " << p;
    }
  }
  return ::testing::AssertionSuccess();
}

// The text is drawn once and blended into later frames: it must land where a painter on the
// frame puts it, glyph for glyph, italic overhangs and descenders included. A painter on an
// opaque frame blends the edges of glyphs with gamma; the kept glyphs are blended linearly, so
// edge pixels may differ a little while fully covered and untouched pixels are the same.
TEST(TextWatermark, DrawsWhatAPainterOnTheFrameDraws) {
  for (const bool italic : {false, true}) {
    for (const QImage::Format format : {QImage::Format_BGR888, QImage::Format_RGB32}) {
      SCOPED_TRACE(std::to_string(italic) + " " + std::to_string(int(format)));
      QFont font = TestFont(31);
      font.setItalic(italic);
      const QString text = QStringLiteral("fjWgy 视频");
      QImage drawn = Filled({300, 80}, format, Grey);
      DrawTextWatermark(drawn, font, Red, text, 20, 10, OverlayPositionExplicit);

      QImage painted = Filled({300, 80}, format, Grey);
      QPainter painter(&painted);
      painter.setFont(font);
      painter.setPen(QColor(255, 0, 0));
      painter.drawText(10, 20 + QFontMetrics(font, &painted).ascent(), text);
      painter.end();
      EXPECT_EQ(ChangedArea(Filled({300, 80}, format, Grey), drawn), ChangedArea(Filled({300, 80}, format, Grey), painted));
      EXPECT_TRUE(SameGlyphs(drawn, painted, qRgb(255, 0, 0), Grey, 40));
    }
  }
}

TEST(TextWatermark, ANewTextFontOrColourShowsOnTheNextFrame) {
  const QImage blank = Filled({200, 60}, QImage::Format_BGR888, Grey);
  const auto draw = [&](const QFont& font, int color, const QString& text) {
    QImage frame = blank;
    DrawTextWatermark(frame, font, color, text, 0, 0, 0);
    return frame;
  };
  const QImage first = draw(TestFont(20), Red, "Quillon");
  EXPECT_TRUE(SamePixels(draw(TestFont(20), Red, "Quillon"), first));
  EXPECT_TRUE(HasPixel(first, qRgb(255, 0, 0)));

  const QImage blue = draw(TestFont(20), 0xFF0000, "Quillon");
  EXPECT_TRUE(HasPixel(blue, qRgb(0, 0, 255)));
  EXPECT_FALSE(HasPixel(blue, qRgb(255, 0, 0)));

  EXPECT_GT(ChangedArea(blank, draw(TestFont(30), Red, "Quillon")).height(), ChangedArea(blank, first).height());
  EXPECT_GT(ChangedArea(blank, draw(TestFont(20), Red, "Quillon Quillon")).width(),
            ChangedArea(blank, first).width());
  EXPECT_TRUE(SamePixels(draw(TestFont(20), Red, "Quillon"), first));
}

}  // namespace
