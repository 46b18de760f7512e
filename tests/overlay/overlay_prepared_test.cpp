// A picture drawn frame after frame keeps what was worked out for it; these check that whatever
// is kept never outlives a change of the picture or of its transparent colour.

#include "overlay_fixtures.h"
#include "util/overlay.h"

#include <gtest/gtest.h>

namespace {

QImage PhotoFrame(QSize size) {
  // A white inside with a border of distinct colours, as a photo frame is.
  QImage frame = DistinctPixels(size, QImage::Format_BGR888);
  for (int y = 2; y < size.height() - 2; ++y)
    for (int x = 3; x < size.width() - 3; ++x) frame.setPixel(x, y, qRgb(255, 255, 255));
  return frame;
}

QImage Draw(const QImage& overlay, int transparent, QPoint at = {0, 0}) {
  QImage frame = Filled({24, 16}, QImage::Format_BGR888, Grey);
  BlendPixels(frame, overlay, at, 0, transparent, 100);
  return frame;
}

TEST(PreparedOverlay, AChangedPictureIsDrawnAsItIsNow) {
  QImage overlay = PhotoFrame({24, 16});
  const QImage blank = Filled({24, 16}, QImage::Format_BGR888, Grey);
  EXPECT_TRUE(SamePixels(Draw(overlay, White), ExpectedCopy(blank, overlay, {0, 0}, 0xFFFFFF)));

  // The chooser paints into the same picture: the inside is no longer transparent.
  overlay.fill(QColor(10, 20, 30));
  EXPECT_TRUE(SamePixels(Draw(overlay, White), ExpectedCopy(blank, overlay, {0, 0}, 0xFFFFFF)));

  // One pixel made white again.
  overlay.setPixel(5, 5, qRgb(255, 255, 255));
  EXPECT_TRUE(SamePixels(Draw(overlay, White), ExpectedCopy(blank, overlay, {0, 0}, 0xFFFFFF)));
}

TEST(PreparedOverlay, EachTransparentColourHasItsOwnSpans) {
  QImage overlay = PhotoFrame({24, 16});
  overlay.setPixel(0, 0, qRgb(255, 0, 0));
  const QImage blank = Filled({24, 16}, QImage::Format_BGR888, Grey);
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(SamePixels(Draw(overlay, White), ExpectedCopy(blank, overlay, {0, 0}, 0xFFFFFF)));
    EXPECT_TRUE(SamePixels(Draw(overlay, Red), ExpectedCopy(blank, overlay, {0, 0}, 0xFF0000)));
  }
}

TEST(PreparedOverlay, CopiesOfOnePictureAndItsReplacementDrawTheirOwnPixels) {
  const QImage blank = Filled({24, 16}, QImage::Format_BGR888, Grey);
  QImage first = PhotoFrame({24, 16});
  const QImage shared = first;  // a shallow copy: the same picture
  EXPECT_TRUE(SamePixels(Draw(shared, White), ExpectedCopy(blank, first, {0, 0}, 0xFFFFFF)));
  // Writing to one copy detaches it; the other keeps the old pixels and both draw their own.
  first.fill(QColor(1, 2, 3));
  EXPECT_TRUE(SamePixels(Draw(shared, White), ExpectedCopy(blank, shared, {0, 0}, 0xFFFFFF)));
  EXPECT_TRUE(SamePixels(Draw(first, White), ExpectedCopy(blank, first, {0, 0}, 0xFFFFFF)));
  // More pictures than are kept, drawn in turn and again.
  std::vector<QImage> many;
  for (int i = 0; i < 20; ++i) {
    QImage picture = PhotoFrame({24, 16});
    picture.setPixel(i, 8, qRgb(i, 0, 0));
    many.push_back(picture);
  }
  for (int round = 0; round < 2; ++round)
    for (const QImage& picture : many)
      EXPECT_TRUE(SamePixels(Draw(picture, White, {-1, 2}), ExpectedCopy(blank, picture, {-1, 2}, 0xFFFFFF)));
}

}  // namespace
