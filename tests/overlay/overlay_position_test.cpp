// Where an overlay lands for each position code.

#include "util/overlay.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <set>
#include <utility>

namespace {

// One row of the position table: the frame and overlay sizes passed to OverlayTopLeft with a code,
// and the top-left corner expected back, or nullopt where nothing is drawn.
struct PlaceCase {
  const char* name;
  int code;
  QSize frame;
  QSize overlay;
  std::optional<QPoint> expected;
};

// Lets gtest name a failing case by its name field instead of printing the struct's raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* out) { *out << c.name; }

class OverlayPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OverlayPlace, FollowsThePositionTable) {
  const PlaceCase& c = GetParam();
  // Every case passes the same explicit point (-4, 9); only code 10 expects it back, so the other
  // codes are shown to ignore it. For Centre, (10 - 3) / 2 = 3 and (7 - 2) / 2 = 2 give (3, 2).
  EXPECT_EQ(OverlayTopLeft(c.code, c.frame, c.overlay, QPoint(-4, 9)), c.expected);
}

// Shared by the table below and by the random test, so both use the same 10x7 frame and 3x2 mark.
const QSize frame(10, 7), mark(3, 2);
// Odd differences show the halving; a larger overlay shows it truncating toward zero.
INSTANTIATE_TEST_SUITE_P(
    Codes, OverlayPlace,
    ::testing::Values(PlaceCase{"LeftTop", 0, frame, mark, QPoint(0, 0)},
                      PlaceCase{"CentreTop", 1, frame, mark, QPoint(3, 0)},
                      PlaceCase{"RightTop", 2, frame, mark, QPoint(7, 0)},
                      PlaceCase{"LeftMiddle", 3, frame, mark, QPoint(0, 2)},
                      PlaceCase{"Centre", 4, frame, mark, QPoint(3, 2)},
                      PlaceCase{"RightMiddle", 5, frame, mark, QPoint(7, 2)},
                      PlaceCase{"LeftBottom", 6, frame, mark, QPoint(0, 5)},
                      PlaceCase{"CentreBottom", 7, frame, mark, QPoint(3, 5)},
                      PlaceCase{"RightBottom", 8, frame, mark, QPoint(7, 5)},
                      PlaceCase{"Explicit", 10, frame, mark, QPoint(-4, 9)},
                      PlaceCase{"None", 11, frame, mark, std::nullopt},
                      PlaceCase{"NoItemSelected", -1, frame, mark, QPoint(0, 0)},
                      PlaceCase{"PastTheTable", 12, frame, mark, QPoint(0, 0)},
                      PlaceCase{"MostNegative", INT_MIN, frame, mark, QPoint(0, 0)},
                      PlaceCase{"LargerCentre", 4, QSize(4, 4), QSize(7, 9), QPoint(-1, -2)},
                      PlaceCase{"LargerRightBottom", 8, QSize(4, 4), QSize(7, 9), QPoint(-3, -5)},
                      PlaceCase{"LargerRandom", 9, QSize(4, 4), QSize(7, 9), QPoint(-3, -5)},
                      PlaceCase{"FrameSizedRandom", 9, frame, frame, QPoint(0, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OverlayRandomPlace, StaysInsideAndReachesEveryPlace) {
  std::set<std::pair<int, int>> seen;
  // With only 48 possible places, 3000 draws are expected to reach each one, while every draw must
  // still keep the mark wholly inside the frame.
  for (int i = 0; i < 3000; ++i) {
    const auto at = OverlayTopLeft(OverlayPositionRandom, frame, mark, QPoint());
    ASSERT_TRUE(at);
    ASSERT_TRUE(QRect(QPoint(0, 0), frame).contains(QRect(*at, mark)))
        << at->x() << "," << at->y();
    seen.insert({at->x(), at->y()});
  }
  // The count of top-left corners that fit: (10 - 3 + 1) columns times (7 - 2 + 1) rows, 8 x 6 =
  // 48.
  EXPECT_EQ(seen.size(), size_t((frame.width() - mark.width() + 1) * (frame.height() - mark.height() + 1)));
}

}  // namespace
