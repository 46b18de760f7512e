// Copying and mixing overlay pixels into a frame: placement, clipping, transparency, opacity,
// pixel formats.

#include "overlay_fixtures.h"
#include "util/overlay.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <tuple>

namespace {

// Pairs a frame format with an overlay format so that each parameterised suite below runs once per
// combination, covering both 24-bit and 32-bit on each side.
struct FormatPair {
  const char* name;
  QImage::Format frame;
  QImage::Format overlay;
};

// Lets googletest print a parameter by its name instead of dumping the struct's bytes in failure
// messages.
void PrintTo(const FormatPair& pair, std::ostream* out) { *out << pair.name; }

// Four pairs. Combined with the twelve clip cases below, that gives 48 clip tests.
const FormatPair formatPairs[] = {
    {"Frame24Overlay24", QImage::Format_BGR888, QImage::Format_BGR888},
    {"Frame24Overlay32", QImage::Format_BGR888, QImage::Format_RGB32},
    {"Frame32Overlay24", QImage::Format_RGB32, QImage::Format_BGR888},
    {"Frame32Overlay32", QImage::Format_RGB32, QImage::Format_RGB32},
};

// Names a case run on each pair of formats: "<case>_<formats>".
template <typename Case>
std::string CaseAndFormatsName(const ::testing::TestParamInfo<std::tuple<Case, FormatPair>>& info) {
  // For example, the clip case "InsideCentre" with the pair "Frame24Overlay32" is named
  // "InsideCentre_Frame24Overlay32".
  return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

// ---- placement and clipping -------------------------------------------------------------

struct ClipCase {
  const char* name;
  QSize frame;
  QSize overlay;
  // The placement code handed to DrawOverlayBitmap. The table below shows its effect: 4 centres, 8
  // aligns to the right and bottom, 10 uses explicitPoint, 11 draws nothing, and -1 or 12 fall
  // back to the top-left corner.
  int code;
  QPoint explicitPoint;         // for code 10
  std::optional<QPoint> lands;  // where the overlay's top-left goes; nothing for "not drawn"
};

void PrintTo(const ClipCase& c, std::ostream* out) { *out << c.name; }

// Worked placements. Centring 11x3 in 21x7 gives ((21-11)/2, (7-3)/2) = (5, 2). Centring 30x9 in
// 20x6 gives (-5, -1) because the division truncates toward zero. Right-bottom for 19x3 in 13x5
// gives (13-19, 5-3) = (-6, 2). The INT_MIN/INT_MAX points check that far-off positions are
// clipped without the coordinate sums overflowing.
const ClipCase clipCases[] = {
    {"InsideCentre", {21, 7}, {11, 3}, 4, {}, QPoint(5, 2)},
    {"LargerCutOnAllSides", {20, 6}, {30, 9}, 4, {}, QPoint(-5, -1)},
    {"WiderAtRightBottomCutLeft", {13, 5}, {19, 3}, 8, {}, QPoint(-6, 2)},
    {"ExplicitCutLeftTop", {20, 6}, {11, 3}, 10, {-2, -1}, QPoint(-2, -1)},
    {"ExplicitCutRightBottom", {20, 6}, {11, 3}, 10, {15, 4}, QPoint(15, 4)},
    {"ExplicitJustOutsideRight", {20, 6}, {11, 3}, 10, {20, 0}, QPoint(20, 0)},
    {"ExplicitJustOutsideTop", {20, 6}, {11, 3}, 10, {0, -3}, QPoint(0, -3)},
    {"ExplicitFarLeftBottom", {20, 6}, {11, 3}, 10, {INT_MIN, INT_MAX}, QPoint(INT_MIN, INT_MAX)},
    {"ExplicitFarRightTop", {20, 6}, {11, 3}, 10, {INT_MAX, INT_MIN}, QPoint(INT_MAX, INT_MIN)},
    {"NoneCode", {20, 6}, {11, 3}, 11, {}, std::nullopt},
    {"NoItemSelected", {20, 6}, {11, 3}, -1, {}, QPoint(0, 0)},
    {"PastTheTable", {20, 6}, {11, 3}, 12, {}, QPoint(0, 0)},
};

class OverlayClip : public ::testing::TestWithParam<std::tuple<ClipCase, FormatPair>> {};

// Each case must draw exactly the part of the overlay that overlaps the frame, leave the frame's
// format alone, and report only pixels inside the frame.
TEST_P(OverlayClip, DrawsExactlyTheVisiblePart) {
  const auto& [c, formats] = GetParam();
  QImage frame = Filled(c.frame, formats.frame, Grey);
  const QImage overlay = DistinctPixels(c.overlay, formats.overlay);
  const QImage before = frame;
  QImage expected = frame;
  // With no landing point, the expected frame stays a plain copy of the grey frame.
  if (c.lands) expected = ExpectedCopy(frame, overlay, *c.lands, std::nullopt);

  // The explicit position is passed as y before x. White is the transparent colour, and 100 is
  // full opacity, so the overlay's pixels are copied unchanged.
  const QRegion drawn = DrawOverlayBitmap(frame, overlay, c.code, 0, White, 100, c.explicitPoint.y(), c.explicitPoint.x());

  EXPECT_EQ(frame.format(), formats.frame);
  EXPECT_TRUE(SamePixels(frame, expected));
  // The returned region must include every pixel that changed, so callers can rely on it as the
  // dirty area.
  EXPECT_TRUE(ChangesLieIn(before, frame, drawn));
  // A region that is empty, such as the one from code 11, is accepted even though it has no
  // bounding rectangle inside the frame.
  EXPECT_TRUE(frame.rect().contains(drawn.boundingRect()) || drawn.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayClip,
                         ::testing::Combine(::testing::ValuesIn(clipCases), ::testing::ValuesIn(formatPairs)),
                         CaseAndFormatsName<ClipCase>);

// ---- transparency -----------------------------------------------------------------------

class OverlayTransparency : public ::testing::TestWithParam<FormatPair> {};

// Transparency is an exact match: a colour one step away from white in any single channel is drawn
// as is.
TEST_P(OverlayTransparency, WhiteIsLeftOutButNearWhiteIsDrawn) {
  QImage frame = Filled({4, 1}, GetParam().frame, 0xFF000000);
  QImage overlay(4, 1, GetParam().overlay);
  // Pixel 0 is pure white. Pixels 1 to 3 each lower one of red, green or blue by one.
  const QRgb colors[] = {qRgb(255, 255, 255), qRgb(254, 255, 255), qRgb(255, 254, 255), qRgb(255, 255, 254)};
  for (int x = 0; x < 4; ++x) overlay.setPixel(x, 0, colors[x]);

  // Code 0 puts the overlay at the top-left. With the 4x1 overlay on the 4x1 frame, every pixel is
  // tested.
  DrawOverlayBitmap(frame, overlay, 0, 0, White, 100, 0, 0);

  // The white pixel is left out, so the black frame shows through.
  EXPECT_EQ(frame.pixel(0, 0), qRgb(0, 0, 0));
  for (int x = 1; x < 4; ++x) EXPECT_EQ(frame.pixel(x, 0), colors[x]) << x;
}

// OverlayTopLeftColor makes the overlay's own pixel at (0, 0) the transparent colour, here the
// blue background.
TEST_P(OverlayTransparency, NoColourGivenTakesTheTopLeftPixel) {
  // A picture on a uniform blue background: only the picture is drawn.
  QImage frame = Filled({14, 5}, GetParam().frame, Grey);
  QImage overlay = Filled({12, 4}, GetParam().overlay, qRgb(0, 0, 255));
  for (int x = 4; x < 9; ++x) overlay.setPixel(x, 2, qRgb(255, 0, 0));
  // White is drawn here because only blue is transparent in this mode.
  overlay.setPixel(10, 1, qRgb(255, 255, 255));

  // Code 10 at x 2, y 1 fits the 12x4 overlay exactly into the 14x5 frame: 2+12 = 14 and 1+4 = 5.
  DrawOverlayBitmap(frame, overlay, 10, 0, OverlayTopLeftColor, 100, 1, 2);

  EXPECT_TRUE(SamePixels(frame, ExpectedCopy(Filled({14, 5}, GetParam().frame, Grey), overlay,
                                             QPoint(2, 1), qRgb(0, 0, 255))));
}

// Random mixtures of the transparent colour and colours that share two of its three bytes, or
// all three in another order, over widths that are and are not multiples of eight.
TEST_P(OverlayTransparency, LeavesOutExactlyTheTransparentColour) {
  // The transparent colour is passed as an int with red in the low byte and blue in bits 16 to 23,
  // so this value stands for qRgb(10, 20, 30).
  const int transparentRef = 30 << 16 | 20 << 8 | 10;  // red 10, green 20, blue 30
  const QRgb transparent = qRgb(10, 20, 30);
  // The transparent colour is listed twice so that it makes up about a fifth of the pixels. The
  // rest match it in two channels, hold its bytes in another order, or are white, which is not
  // transparent here.
  const QRgb lookalikes[] = {transparent, transparent, qRgb(11, 20, 30), qRgb(10, 21, 30),
                             qRgb(10, 20, 31), qRgb(30, 20, 10), qRgb(20, 30, 10),
                             qRgb(30, 10, 20), qRgb(10, 20, 10), qRgb(255, 255, 255)};
  // A fixed seed makes the random mixture the same on every run, so a failure can be repeated.
  std::mt19937 random(7);
  // The widths include 8, 16 and 64 along with their odd neighbours, so both whole runs of eight
  // pixels and the leftover pixels after them are checked.
  for (int width : {1, 7, 8, 9, 16, 23, 37, 64}) {
    QImage overlay(width, 3, GetParam().overlay);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < width; ++x) overlay.setPixel(x, y, lookalikes[random() % std::size(lookalikes)]);
    // The frame is width+4 wide. At -3 the overlay loses three columns on the left, at 0 it fits,
    // and at 5 it loses one column on the right.
    for (int at : {-3, 0, 5}) {
      const QImage before = Filled({width + 4, 4}, GetParam().frame, Grey);
      QImage frame = before;
      DrawOverlayBitmap(frame, overlay, 10, 0, transparentRef, 100, 1, at);
      EXPECT_TRUE(SamePixels(frame, ExpectedCopy(before, overlay, QPoint(at, 1), transparent)))
          << "width " << width << " at " << at;
    }
  }
}

// Each bit above the low 24 bits is outside any colour value, so no pixel matches and even white
// is drawn.
TEST_P(OverlayTransparency, ColourOutsideTheRangeLeavesNothingOut) {
  QImage frame = Filled({9, 2}, GetParam().frame, Grey);
  const QImage overlay = Filled({9, 2}, GetParam().overlay, qRgb(255, 255, 255));

  // 0x1FFFFFF sets bit 24, which puts it beyond the largest 24-bit colour.
  DrawOverlayBitmap(frame, overlay, 0, 0, 0x1FFFFFF, 100, 0, 0);

  EXPECT_TRUE(SamePixels(frame, overlay));
}

INSTANTIATE_TEST_SUITE_P(Formats, OverlayTransparency, ::testing::ValuesIn(formatPairs),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- opacity ----------------------------------------------------------------------------

struct OpacityCase {
  const char* name;
  int opacity;
  QRgb frame;
  QRgb overlay;
  QRgb expected;
};

void PrintTo(const OpacityCase& c, std::ostream* out) { *out << c.name; }

// Mixing is frame + (overlay - frame) * opacity / 100 with the fraction dropped. For Half, blue is
// 0 + 255 * 50 / 100 = 127. For Third, green is 255 * 33 / 100 = 84. An opacity above 100 acts as
// 100.
const OpacityCase opacityCases[] = {
    {"Half", 50, qRgb(200, 10, 0), qRgb(100, 30, 255), qRgb(150, 20, 127)},
    {"Zero", 0, qRgb(200, 10, 0), qRgb(100, 30, 255), qRgb(200, 10, 0)},
    {"Full", 100, qRgb(200, 10, 0), qRgb(100, 30, 255), qRgb(100, 30, 255)},
    {"Third", 33, qRgb(200, 0, 255), qRgb(100, 255, 0), qRgb(167, 84, 170)},
    {"AboveFullClamps", 150, qRgb(0, 255, 100), qRgb(255, 0, 100), qRgb(255, 0, 100)},
    {"NegativeClamps", -50, qRgb(100, 0, 10), qRgb(255, 255, 0), qRgb(22, 0, 15)},
};

class OverlayOpacity : public ::testing::TestWithParam<std::tuple<OpacityCase, FormatPair>> {};

TEST_P(OverlayOpacity, MixesEachChannel) {
  const auto& [c, formats] = GetParam();
  QImage frame = Filled({11, 2}, formats.frame, c.frame);
  QImage overlay = Filled({11, 2}, formats.overlay, c.overlay);
  overlay.setPixel(3, 1, qRgb(255, 255, 255));  // transparent at every opacity

  DrawOverlayBitmap(frame, overlay, 0, 0, White, c.opacity, 0, 0);

  // The expected image is built in RGB32 and compared by pixel value, so one image serves every
  // frame format.
  QImage expected = Filled({11, 2}, QImage::Format_RGB32, c.expected);
  expected.setPixel(3, 1, c.frame);
  EXPECT_TRUE(SamePixels(frame, expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, OverlayOpacity,
                         ::testing::Combine(::testing::ValuesIn(opacityCases), ::testing::ValuesIn(formatPairs)),
                         CaseAndFormatsName<OpacityCase>);

// ---- see-through pictures ----------------------------------------------------------------

// A picture with alpha is blended by its alpha times the opacity, white included; wholly
// transparent pixels are left out and tell nothing of what was drawn.
TEST(OverlaySeeThrough, BlendsByAlphaTimesOpacityWhiteIncluded) {
  // Each case is checked over a frame of mid-grey 100 in both frame formats.
  struct Case {
    const char* name;
    QRgb overlay;  // not premultiplied
    int opacity;
    QRgb expected;  // over a frame of (100, 100, 100)
  };
  const Case cases[] = {
      {"Opaque", qRgba(200, 0, 50, 255), 100, qRgb(200, 0, 50)},
      {"HalfAlpha", qRgba(200, 0, 50, 128), 100, qRgb(150, 49, 74)},
      {"HalfAlphaHalfOpacity", qRgba(200, 0, 50, 128), 50, qRgb(125, 74, 87)},
      {"OpaqueWhiteIsDrawn", qRgba(255, 255, 255, 255), 100, qRgb(255, 255, 255)},
      {"HalfWhite", qRgba(255, 255, 255, 128), 100, qRgb(177, 177, 177)},
      {"Transparent", qRgba(0, 0, 0, 0), 100, qRgb(100, 100, 100)},
  };
  // Only the frame format varies here. The overlay is always premultiplied ARGB, the format a
  // see-through picture arrives in.
  for (const QImage::Format frameFormat : {QImage::Format_BGR888, QImage::Format_RGB32}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      QImage frame = Filled({6, 3}, frameFormat, qRgb(100, 100, 100));
      QImage overlay(4, 2, QImage::Format_ARGB32);
      overlay.fill(c.overlay);
      // Transparency by colour is off for alpha pictures: white is still passed, yet opaque white
      // is expected to be drawn.
      const QRegion drawn =
          DrawOverlayBitmap(frame, overlay.convertToFormat(QImage::Format_ARGB32_Premultiplied), 0, 0, White, c.opacity, 0, 0);
      for (QPoint p : {QPoint(0, 0), QPoint(3, 1)}) {
        const QRgb got = frame.pixel(p);
        // Premultiplying and rounding can move channels slightly, so a summed difference of up to
        // 3 across red, green and blue is allowed.
        EXPECT_LE(std::abs(qRed(got) - qRed(c.expected)) + std::abs(qGreen(got) - qGreen(c.expected)) +
                      std::abs(qBlue(got) - qBlue(c.expected)),
                  3)
            << qRed(got) << "," << qGreen(got) << "," << qBlue(got);
      }
      EXPECT_EQ(frame.pixel(5, 2), qRgb(100, 100, 100)) << "outside the picture";
      // Only a fully transparent picture yields an empty drawn region.
      EXPECT_EQ(drawn.isEmpty(), qAlpha(c.overlay) == 0);
      // OverlayCover must stay empty for alpha pictures, because the result of blending depends on
      // the frame underneath.
      EXPECT_TRUE(OverlayCover(frame.size(), overlay.convertToFormat(QImage::Format_ARGB32_Premultiplied), QPoint(0, 0), White)
                      .isEmpty())
          << "what a see-through picture leaves depends on the frame";
    }
  }
}

// ---- pixel formats ----------------------------------------------------------------------

struct FormatCase {
  const char* name;
  QImage::Format frame;
  QImage::Format overlay;
  // The format the frame must have after drawing. Formats other than RGB32, ARGB32 and BGR888 are
  // expected to become BGR888.
  QImage::Format frameAfter;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

class OverlayFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(OverlayFormats, DrawsAndKeepsOrConvertsTheFrame) {
  const FormatCase& c = GetParam();
  QImage frame = Filled({12, 4}, c.frame, Grey);
  const QImage overlay = DistinctPixels({9, 2}, c.overlay);
  // The expected image is taken before drawing, because the frame may be converted in place.
  const QImage expected = ExpectedCopy(frame, overlay, QPoint(2, 1), std::nullopt);

  DrawOverlayBitmap(frame, overlay, 10, 0, White, 100, 1, 2);

  EXPECT_EQ(frame.format(), c.frameAfter);
  EXPECT_TRUE(SamePixels(frame, expected));
  // An RGB32 frame must keep every alpha byte at 255, even where an ARGB32 overlay was copied in.
  if (c.frameAfter == QImage::Format_RGB32) {
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) ASSERT_EQ(qAlpha(frame.pixel(x, y)), 255);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayFormats,
    ::testing::Values(
        FormatCase{"Rgb32KeepsOpaqueAlpha", QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB32},
        FormatCase{"Argb32FrameKept", QImage::Format_ARGB32, QImage::Format_BGR888, QImage::Format_ARGB32},
        FormatCase{"RgbOrderFrameConverted", QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_BGR888},
        FormatCase{"PremultipliedFrameConverted", QImage::Format_ARGB32_Premultiplied, QImage::Format_BGR888,
                   QImage::Format_BGR888},
        FormatCase{"RgbOrderOverlayConverted", QImage::Format_BGR888, QImage::Format_RGB888, QImage::Format_BGR888},
        FormatCase{"Rgb16OverlayConverted", QImage::Format_RGB32, QImage::Format_RGB16, QImage::Format_RGB32}),
    [](const auto& info) { return std::string(info.param.name); });

// The format conversion happens even when nothing visible is drawn, because opacity 0 still turns
// an RGB888 frame into BGR888.
TEST(OverlayFormats, ZeroOpacityStillConvertsTheFrame) {
  QImage frame = Filled({5, 3}, QImage::Format_RGB888, Grey);
  DrawOverlayBitmap(frame, Filled({2, 2}, QImage::Format_BGR888, qRgb(1, 2, 3)), 0, 0, White, 0, 0, 0);
  EXPECT_EQ(frame.format(), QImage::Format_BGR888);
  EXPECT_TRUE(SamePixels(frame, Filled({5, 3}, QImage::Format_RGB32, Grey)));
}

// A null overlay or one of zero width must leave the frame untouched, whatever the placement code.
TEST(OverlayFormats, EmptyPicturesDrawNothing) {
  QImage frame = Filled({5, 3}, QImage::Format_BGR888, Grey);
  DrawOverlayBitmap(frame, QImage(), 4, 0, OverlayTopLeftColor, 100, 0, 0);
  DrawOverlayBitmap(frame, QImage(0, 7, QImage::Format_BGR888), 9, 0, White, 100, 0, 0);
  EXPECT_TRUE(SamePixels(frame, Filled({5, 3}, QImage::Format_RGB32, Grey)));

  QImage noFrame;
  // A null frame stays null rather than being allocated.
  DrawOverlayBitmap(noFrame, Filled({2, 2}, QImage::Format_BGR888, 0), OverlayPositionRandom, 0, White, 100, 0, 0);
  EXPECT_TRUE(noFrame.isNull());
}

// The frame the encoder hands over lies in its own buffer: drawing must land there.
TEST(OverlayFormats, DrawsIntoTheCallersBuffer) {
  // Six by four pixels at three bytes each, with no padding, so each row is 18 bytes.
  std::vector<uchar> buffer(6 * 4 * 3, 0x80);
  // This QImage wraps the vector without owning it, so any pixel written through the image shows
  // up in the buffer.
  QImage frame(buffer.data(), 6, 4, 6 * 3, QImage::Format_BGR888);
  DrawOverlayBitmap(frame, Filled({2, 1}, QImage::Format_RGB32, qRgb(1, 2, 3)), 8, 0, White, 100, 0, 0);
  const size_t lastRowStart = 3 * 6 * 3;
  // Code 8 puts the 2x1 overlay at x 4 on the last row. BGR888 stores blue first, so byte 54+12
  // holds the 3 of qRgb(1, 2, 3).
  EXPECT_EQ(buffer[lastRowStart + 4 * 3], 3);  // blue of pixel 4
  EXPECT_EQ(buffer[lastRowStart + 5 * 3 + 2], 1);  // red of pixel 5
}

// ---- code 9 and the photo frame ---------------------------------------------------------

TEST(OverlayRandomDraw, SmallOverlayLandsWhollyInside) {
  const QImage overlay = DistinctPixels({5, 3}, QImage::Format_BGR888);
  // Random placement is tried 300 times so that positions near every edge are likely to come up.
  for (int i = 0; i < 300; ++i) {
    QImage frame = Filled({17, 6}, QImage::Format_BGR888, Grey);
    DrawOverlayBitmap(frame, overlay, OverlayPositionRandom, 0, White, 100, 0, 0);
    const QRect drawn = ChangedArea(Filled({17, 6}, QImage::Format_BGR888, Grey), frame);
    ASSERT_EQ(drawn.size(), overlay.size());
    // The changed area must be exactly the overlay's size and hold its pixels, so the overlay was
    // never cut off.
    ASSERT_TRUE(SamePixels(frame.copy(drawn), overlay));
  }
}

// An overlay the size of the frame has only one position, (0, 0), so random placement must give
// the same result every time.
TEST(OverlayRandomDraw, FrameSizedPhotoFrameAlwaysCoversTheFrame) {
  // A border of colour around a white inside that lets the video through.
  QImage photoFrame = Filled({19, 9}, QImage::Format_BGR888, qRgb(200, 30, 60));
  for (int y = 2; y < 7; ++y)
    for (int x = 2; x < 17; ++x) photoFrame.setPixel(x, y, qRgb(255, 255, 255));
  const QImage before = DistinctPixels({19, 9}, QImage::Format_RGB32);
  // The white inside is transparent, so the distinct frame pixels must show through it.
  const QImage expected = ExpectedCopy(before, photoFrame, QPoint(0, 0), qRgb(255, 255, 255));
  for (int i = 0; i < 50; ++i) {
    QImage frame = before;
    DrawOverlayBitmap(frame, photoFrame, OverlayPositionRandom, 0, White, 100, 0, 0);
    ASSERT_TRUE(SamePixels(frame, expected));
  }
}

// The area a photo frame is told to cover: every pixel it drew, but not its opening, so the
// picture seen through the opening needs no converting back.
TEST(OverlayDrawnArea, CoversThePhotoFrameAndLeavesItsOpeningOut) {
  const QSize size(320, 240);
  QImage photoFrame = Filled(size, QImage::Format_BGR888, qRgb(120, 60, 30));
  {
    QPainter painter(&photoFrame);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The white ellipse is the opening. Its edge is drawn in solid colours, so pixels on it are
    // either white or the border colour.
    painter.drawEllipse(QRect(40, 30, 240, 180));
  }
  const QImage before = DistinctPixels(size, QImage::Format_BGR888);
  QImage frame = before;
  const QRegion drawn = DrawOverlayBitmap(frame, photoFrame, OverlayPositionRandom, 0, White, 100, 0, 0);

  EXPECT_TRUE(ChangesLieIn(before, frame, drawn));
  int openingLeftOut = 0, opening = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      if (photoFrame.pixel(x, y) == qRgb(255, 255, 255)) {
        ++opening;
        if (!drawn.contains(QPoint(x, y))) ++openingLeftOut;
      }
  // The drawn region may spill a little into the opening, because it is made of rectangles, but
  // more than three quarters of the opening must stay outside it.
  EXPECT_GT(openingLeftOut, opening * 3 / 4);
  // The cap on rectangle count keeps the region coarse enough to be cheap to use.
  EXPECT_LT(drawn.rectCount(), 200);

  // What it covers whatever the picture: only border pixels, but most of them.
  const QRegion cover = OverlayCover(size, photoFrame, QPoint(0, 0), White);
  // Unlike the drawn region, the cover may not touch the opening at all, but it must hold over
  // nine tenths of the border.
  int borderCovered = 0, border = 0, openingCovered = 0;
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      const bool inBorder = photoFrame.pixel(x, y) != qRgb(255, 255, 255);
      border += inBorder;
      borderCovered += inBorder && cover.contains(QPoint(x, y));
      openingCovered += !inBorder && cover.contains(QPoint(x, y));
    }
  EXPECT_EQ(openingCovered, 0);
  EXPECT_GT(borderCovered, border * 9 / 10);
  // Placed at x = width, the picture lies wholly off the frame, so it covers nothing.
  EXPECT_TRUE(OverlayCover(size, photoFrame, QPoint(size.width(), 0), White).isEmpty());
}

// ---- turning ----------------------------------------------------------------------------

// Smooth turning may round a channel by a step or two.
::testing::AssertionResult NearlySamePixels(const QImage& actual, const QImage& expected) {
  // Loops over the actual image's size and stops at the first pixel with any channel more than 2
  // away, naming its position in the failure.
  for (int y = 0; y < actual.height(); ++y)
    for (int x = 0; x < actual.width(); ++x) {
      const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
      if (std::abs(qRed(a) - qRed(e)) > 2 || std::abs(qGreen(a) - qGreen(e)) > 2 || std::abs(qBlue(a) - qBlue(e)) > 2)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex << a
                                             << ", expected " << e;
    }
  return ::testing::AssertionSuccess();
}

TEST(OverlayTurn, QuarterTurnIsClockwiseAndHalfTurnMirrorsBothWays) {
  QImage bar(3, 1, QImage::Format_BGR888);
  bar.setPixel(0, 0, qRgb(255, 0, 0));
  bar.setPixel(1, 0, qRgb(0, 255, 0));
  bar.setPixel(2, 0, qRgb(0, 0, 255));

  QImage frame = Filled({4, 4}, QImage::Format_BGR888, Grey);
  // Angle 90 turns the 3x1 bar into a 1x3 column with red at the top and blue at the bottom,
  // placed at (1, 1).
  DrawOverlayBitmap(frame, bar, 10, 90, White, 100, 1, 1);
  QImage upright(1, 3, QImage::Format_BGR888);
  // Builds that column by hand: bar pixel i becomes row i.
  for (int i = 0; i < 3; ++i) upright.setPixel(0, i, bar.pixel(i, 0));
  EXPECT_TRUE(NearlySamePixels(frame, ExpectedCopy(Filled({4, 4}, QImage::Format_BGR888, Grey), upright,
                                                   QPoint(1, 1), std::nullopt)));

  frame = Filled({4, 1}, QImage::Format_BGR888, Grey);
  // Angle 180 reverses the bar. mirrored(true, true) flips it both ways, which for a single row is
  // the same as reversing it.
  DrawOverlayBitmap(frame, bar, 10, 180, White, 100, 0, 1);
  EXPECT_TRUE(NearlySamePixels(frame, ExpectedCopy(Filled({4, 1}, QImage::Format_BGR888, Grey),
                                                   bar.mirrored(true, true), QPoint(1, 0), std::nullopt)));
}

}  // namespace
