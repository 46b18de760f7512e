// The hook draws on the encoder's worker thread while other threads draw too (several sessions,
// the window): shared overlays and fonts are only read, the random place is drawn safely.

#include "overlay_fixtures.h"
#include "util/overlay.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(OverlayThreads, ConcurrentDrawsShareOverlayAndFont) {
  const QImage watermark = DistinctPixels({7, 5}, QImage::Format_BGR888);
  QFont font("DejaVu Sans");
  font.setPixelSize(12);
  const QImage before = Filled({64, 48}, QImage::Format_RGB32, 0xFF808080);

  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        QImage frame = before;
        DrawOverlayBitmap(frame, watermark, OverlayPositionRandom, 0, 0xFFFFFF, 100, 0, 0);
        const QRect drawn = ChangedArea(before, frame);
        if (drawn.size() != watermark.size() || !SamePixels(frame.copy(drawn), watermark)) ++failures[t];
        DrawTextWatermark(frame, font, 0x00FF00, "Quillon", 0, 0, 4);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
