// The hook on a worker thread while the window's thread replaces the photo frame and the
// watermark and publishes new control values, as the choosers and the controls do during a
// session. No widgets are involved, so this also runs under ThreadSanitizer.
#include "app/frame_hook.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Each replacement picture is one solid colour (from a fixed list) with a white opening, in a
// size of its own, so that a frame drawn from a half-replaced picture shows two colours.
QImage PhotoFrame(int serial) {
  const int width = 40 + serial % 7 * 8, height = 30 + serial % 5 * 6;
  QImage image(width, height, QImage::Format_BGR888);
  image.fill(QColor(serial % 2 ? 200 : 0, 0, serial % 2 ? 0 : 200));
  for (int y = height / 4; y < height * 3 / 4; ++y)
    for (int x = width / 4; x < width * 3 / 4; ++x) image.setPixelColor(x, y, Qt::white);
  return image;
}

TEST(HookStress, ReplacingPicturesDuringASessionNeverTearsAFrame) {
  QTemporaryDir dir;
  const QString markFile = dir.filePath("mark.png");
  QImage(8, 8, QImage::Format_BGR888).save(markFile);

  FrameHookState state;
  HookSnapshotHolder snapshots;
  StillPictureNumber pictureNumber;

  std::mutex postedMutex;
  std::vector<std::function<void()>> posted;
  std::atomic<int> previewsShown{0};
  HookWindowMailbox mailbox(
      [&](std::function<void()> post) {
        std::lock_guard lock(postedMutex);
        posted.push_back(std::move(post));
      },
      {[](const QString&, const QString&) {}, [&](const QImage&) { ++previewsShown; }, [](const QString&) {}});
  FrameHook hook(state, snapshots, pictureNumber, mailbox, [](bool) {});  // the desktop is not part of this test

  // Each serial brings new pictures, as the choosers do, with new control values.
  auto publish = [&](int serial) {
    HookSnapshot snapshot;
    snapshot.UsePhotoFrame = true;
    snapshot.PhotoFrame = PhotoFrame(serial);
    const int markSize = serial == 0 ? 16 : 8 + serial % 3 * 4;
    snapshot.WatermarkPicture = QImage(markSize, markSize, QImage::Format_BGR888);
    snapshot.WatermarkPicture.fill(Qt::black);
    snapshot.PictureWatermark = true;
    snapshot.WatermarkFile = markFile;
    snapshot.WatermarkPosition = serial % 9;
    snapshot.StillFolder = dir.path() + "/";
    snapshot.StillType = "jpg";
    snapshots.Publish(snapshot);
  };
  publish(0);

  std::atomic<bool> done{false};
  int tornFrames = 0, frames = 0;
  std::thread worker([&] {
    const QColor video(0, 255, 0);
    for (; frames < 400; ++frames) {
      THookInfo info;
      info.Bitmap = QImage(96, 72, QImage::Format_BGR888);
      info.Bitmap.fill(video);
      if (frames % 50 == 0) state.SnapshotRequested = true;
      hook.ProcessFrame(info);
      // The watermark (16 x 16) can cover one corner; of the other three, all show one frame colour.
      const QColor corners[] = {info.Bitmap.pixelColor(1, 1), info.Bitmap.pixelColor(94, 1),
                                info.Bitmap.pixelColor(1, 70), info.Bitmap.pixelColor(94, 70)};
      int red = 0, blue = 0;
      for (const QColor& c : corners) {
        red += c == QColor(200, 0, 0);
        blue += c == QColor(0, 0, 200);
      }
      if (!((red >= 3 && blue == 0) || (blue >= 3 && red == 0))) ++tornFrames;
    }
    done = true;
  });

  // The window's thread: choosers replace pictures, controls change, posted updates are shown.
  for (int serial = 1; !done; ++serial) {
    publish(serial);
    std::vector<std::function<void()>> queue;
    {
      std::lock_guard lock(postedMutex);
      queue.swap(posted);
    }
    for (auto& post : queue) post();
    std::this_thread::yield();
  }
  worker.join();

  EXPECT_EQ(tornFrames, 0);
  EXPECT_EQ(state.FrameCount.load(), 400);
  EXPECT_GT(previewsShown.load(), 0);
  EXPECT_EQ(pictureNumber.Text(), "009");  // eight stills, each under a number of its own
}

}  // namespace
