// The hook draws on the encoder's worker thread while other threads may draw too: a shared
// overlay is only read, and the random place is drawn safely.

#include "overlay_fixtures.h"
#include "util/overlay.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(OverlayThreads, ConcurrentRandomDrawsShareOneOverlay) {
  const QImage watermark = DistinctPixels({7, 5}, QImage::Format_BGR888);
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
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
