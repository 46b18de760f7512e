/*
 * Runs the frame hook against a window that the test plays itself. The fixture builds the hook's
 * shared FrameHookState, a snapshot holder with a base snapshot already published, a picture
 * number and a mailbox whose post function only queues closures in `posted`. Each test sets state
 * fields or publishes a changed copy of `base`, pushes frames through ProcessFrame, then calls
 * DeliverToWindow to run the queued closures as the window's event loop would. It then reads what
 * the callbacks recorded, what the hook drew into the frame, what it wrote to the pictures folder
 * and what it counted in the state.
 */
#include "app/capture_session_clock.h"
#include "app/frame_hook.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Three distinct colours, so that a pixel's colour tells which layer it came from: green video,
// blue photo frame, red watermark.
const QColor kVideo(0, 160, 0);
const QColor kFrameColour(0, 0, 200);
const QColor kWatermarkColour(220, 0, 0);

// Format_BGR888 keeps three bytes a pixel, which is why the first bmp case below expects a 24-bit
// still.
QImage Filled(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_BGR888);
  image.fill(colour);
  return image;
}

// A photo frame of the given size: a coloured border around a pure white opening.
QImage PhotoFrame(int width, int height, QColor colour) {
  // The opening is the middle half in each direction: for 32 x 24 it is x 8..23 and y 6..17.
  QImage image = Filled(width, height, colour);
  for (int y = height / 4; y < height * 3 / 4; ++y)
    for (int x = width / 4; x < width * 3 / 4; ++x) image.setPixelColor(x, y, Qt::white);
  return image;
}

// The hook with its window side played by the test: posted updates wait in a queue until the
// test delivers them, as the window's event loop would.
class FrameHookTest : public ::testing::Test {
 protected:
  // ConnectTick is set to now so that connection times start at zero. The watermark is saved to
  // disk as well as carried in the snapshot, because the hook draws it only while that file
  // exists. Publishing `base` here gives the hook a snapshot before any test's first frame.
  FrameHookTest() {
    state.ConnectTick = MillisecondTick();
    watermarkFile = dir.filePath("mark.png");
    Filled(8, 8, kWatermarkColour).save(watermarkFile);
    HookSnapshot snapshot;
    snapshot.PreviewStatusText = "idle";
    snapshot.UsePhotoFrame = false;
    snapshot.PhotoFrame = PhotoFrame(32, 24, kFrameColour);
    snapshot.WatermarkPicture = Filled(8, 8, kWatermarkColour);
    snapshot.StillFolder = dir.path() + "/pictures/";
    snapshot.StillType = "jpg";
    base = snapshot;
    Publish(base);
  }

  void Publish(const HookSnapshot& snapshot) { snapshots.Publish(snapshot); }

  // Every frame starts as solid video, and the hook draws its overlays into the same image. The
  // returned bitmap is that frame as the hook left it.
  QImage RunFrame(int width = 64, int height = 48) {
    THookInfo info;
    info.Bitmap = Filled(width, height, kVideo);
    hook.ProcessFrame(info);
    return info.Bitmap;
  }

  // The queue is moved out before running it, so a post made while delivering lands in the fresh
  // vector and waits for the next delivery. The clear is needed because a moved-from vector is
  // left valid but unspecified.
  void DeliverToWindow() {
    auto queue = std::move(posted);
    posted.clear();
    for (auto& post : queue) post();
  }

  QTemporaryDir dir;
  QString watermarkFile;
  FrameHookState state;
  HookSnapshot base;  // no overlays, a preview session
  HookSnapshotHolder snapshots;
  StillPictureNumber pictureNumber;
  std::vector<std::function<void()>> posted;
  int statusDeliveries = 0;
  QString shownConnection, shownStatus;
  QImage shownPreview;
  QStringList shownNumbers;
  std::vector<std::pair<int64_t, int64_t>> cameraGaps;
  std::vector<bool> screenSaverCalls;
  // The callbacks are status, preview, picture number, an empty slot, and camera gaps, in that
  // order. Each callback records what the window would show, so the tests can compare it.
  HookWindowMailbox mailbox{[this](std::function<void()> post) { posted.push_back(std::move(post)); },
                            {[this](const QString& connection, const QString& status) {
                               ++statusDeliveries;
                               shownConnection = connection;
                               shownStatus = status;
                             },
                             [this](const QImage& frame) { shownPreview = frame; },
                             [this](const QString& number) { shownNumbers << number; },
                             nullptr,
                             [this](int64_t start, int64_t end) { cameraGaps.emplace_back(start, end); }}};
  // Records each allow flag the hook passes for the screen saver.
  FrameHook hook{state, snapshots, pictureNumber, mailbox, [this](bool allow) { screenSaverCalls.push_back(allow); }};
};

TEST_F(FrameHookTest, StatusTextsFollowTheSessionKind) {
  // Connected 65 s ago reads as 0 hours 1 minute 5 seconds, and the first frame makes the count 1.
  state.ConnectTick = MillisecondTick() - 65'000;
  RunFrame();
  DeliverToWindow();
  EXPECT_EQ(shownConnection, QStringLiteral("已连接:0小时1分5秒 图片个数:1"));
  EXPECT_EQ(shownStatus, QStringLiteral("idle"));

  // Once recording, the connection text is emptied and the status carries the 3 s recorded. The
  // count goes on from the preview's frame, giving 2.
  state.Recording = true;
  state.RecordStartTick = MillisecondTick() - 3'000;
  RunFrame();
  DeliverToWindow();
  EXPECT_EQ(shownConnection, QString());
  EXPECT_EQ(shownStatus, QStringLiteral("正在录像,已录制:0小时0分3秒 图片个数:2"));
  EXPECT_EQ(state.FrameCount.load(), 2);
  EXPECT_EQ(screenSaverCalls, std::vector<bool>({false, false})) << "every frame keeps the display awake";
}

// The engine marks the frames that stand in for a lost camera: the hook darkens them and writes
// across them, says how long it has waited, and counts each gap by the output's time.
TEST_F(FrameHookTest, FramesWhileTheCameraIsAwayShowTheCardAndEachGapIsCounted) {
  state.Recording = true;
  state.RecordStartTick = MillisecondTick();
  // PTSMillis is the output's time. A gap runs from the first away frame's time to the first frame
  // back: 1000 to 2500 is 1500 ms. The away frame at 1040 lies inside that gap and does not start
  // a new one.
  const auto frame = [this](bool away, int64_t millis) {
    THookInfo info;
    info.Bitmap = Filled(160, 120, kVideo);
    info.CameraAway = away;
    info.PTSMillis = millis;
    hook.ProcessFrame(info);
    return info;
  };
  EXPECT_EQ(frame(false, 0).Bitmap.pixelColor(5, 5), kVideo);
  const THookInfo away = frame(true, 1000);
  const QColor corner = away.Bitmap.pixelColor(5, 5);
  // Green between 20 and 80, from 160, means darkened but not blacked out.
  EXPECT_GT(corner.green(), 20);
  EXPECT_LT(corner.green(), 80) << "the picture is not darkened";
  int white = 0;
  // This band is the middle of the 160 x 120 frame, where the words are expected.
  for (int y = 40; y < 80; ++y)
    for (int x = 20; x < 140; ++x) white += qGray(away.Bitmap.pixel(x, y)) > 200 ? 1 : 0;
  EXPECT_GT(white, 50) << "nothing written across the picture";
  EXPECT_EQ(away.Drawn, QRegion(away.Bitmap.rect())) << "the card must reach the output whole";
  DeliverToWindow();
  EXPECT_EQ(shownStatus, QStringLiteral("摄像头已断开，正在等待重新连接… 0小时0分0秒"));
  EXPECT_TRUE(state.CameraAway);

  frame(true, 1040);
  EXPECT_EQ(frame(false, 2500).Bitmap.pixelColor(5, 5), kVideo);
  DeliverToWindow();
  EXPECT_EQ(cameraGaps, (std::vector<std::pair<int64_t, int64_t>>{{1000, 2500}}));
  EXPECT_EQ(state.CameraGaps.load(), 1);
  EXPECT_EQ(state.CameraGapMillis.load(), 1500);
  EXPECT_FALSE(state.CameraAway);
  EXPECT_TRUE(shownStatus.contains(QStringLiteral(" 摄像头已恢复 "))) << shownStatus.toStdString();

  // With minutes left set, the disk warning goes in front of the recording status.
  state.DiskMinutesLeft = 3;
  frame(false, 2540);
  DeliverToWindow();
  EXPECT_TRUE(shownStatus.startsWith(QStringLiteral("磁盘空间不足，约剩 3 分钟 正在录像,已录制:"))) << shownStatus.toStdString();
}

TEST_F(FrameHookTest, APictureRepeatedToKeepTheRateCountsEveryFrameItFills) {
  THookInfo info;
  info.Bitmap = Filled(64, 48, kVideo);
  // One picture standing for three frames: FrameCount becomes 3 + 1 = 4, PictureCount 2, and the
  // shown count follows the frames.
  info.Frames = 3;
  hook.ProcessFrame(info);
  RunFrame();
  DeliverToWindow();
  EXPECT_EQ(state.FrameCount.load(), 4);
  EXPECT_EQ(state.PictureCount.load(), 2) << "the repeats are no pictures of their own";
  EXPECT_TRUE(shownConnection.endsWith(QStringLiteral(" 图片个数:4"))) << shownConnection.toStdString();
}

TEST_F(FrameHookTest, AWindowThatFallsBehindGetsOnlyTheNewestUpdate) {
  QImage last;
  // Five frames before any delivery leave one queued post, and delivering it shows the fifth
  // frame's count and picture.
  for (int i = 0; i < 5; ++i) last = RunFrame();
  EXPECT_EQ(posted.size(), 1u) << "updates pile up in the window's queue";
  DeliverToWindow();
  EXPECT_EQ(statusDeliveries, 1);
  EXPECT_TRUE(shownConnection.endsWith(QStringLiteral("图片个数:5")));
  // The preview arrives in the format the window paints as it is.
  EXPECT_EQ(shownPreview, last.convertToFormat(QImage::Format_RGB32));
  // After a delivery the next frame must queue a new post.
  RunFrame();
  EXPECT_EQ(posted.size(), 1u) << "a delivered mailbox must post again";
}

// Only the part of the frame the window shows is copied into the preview, and only for frames of
// the size that part was worked out for; a frame of another size is copied whole.
TEST_F(FrameHookTest, ThePreviewHoldsThePartTheWindowShows) {
  // PreviewSize matches the 32 x 24 frame, so only x 4..13 and y 2..21 are copied and the rest
  // stays black. The later 64 x 48 frame does not match PreviewSize, so it comes through whole.
  HookSnapshot shown = base;
  shown.UsePhotoFrame = true;
  shown.PreviewSize = QSize(32, 24);
  shown.PreviewShownPart = QRect(4, 2, 10, 20);
  Publish(shown);
  const QImage frame = RunFrame(32, 24);
  DeliverToWindow();
  ASSERT_EQ(shownPreview.size(), frame.size());
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x) {
      const QRgb expected = shown.PreviewShownPart.contains(x, y) ? frame.pixel(x, y) : qRgb(0, 0, 0);
      ASSERT_EQ(shownPreview.pixel(x, y), expected) << x << "," << y;
    }

  const QImage larger = RunFrame(64, 48);
  DeliverToWindow();
  EXPECT_EQ(shownPreview, larger.convertToFormat(QImage::Format_RGB32));
}

TEST_F(FrameHookTest, UpdatesOfAnEndedSessionAreDropped) {
  RunFrame();
  // The post is already queued when updates are dropped. Running it afterwards must show nothing.
  mailbox.DropPendingUpdates();
  DeliverToWindow();
  EXPECT_EQ(statusDeliveries, 0);
  EXPECT_TRUE(shownPreview.isNull());
}

TEST_F(FrameHookTest, NothingReachesADisconnectedWindow) {
  RunFrame();
  // A still request with number 5 adds a picture-number update to the pending ones. After the
  // disconnect none of status, preview or number reaches a callback, though the posts were queued
  // before it.
  pictureNumber.Set("5");
  state.SnapshotRequested = true;
  RunFrame();
  mailbox.DisconnectWindow();
  RunFrame();
  DeliverToWindow();
  EXPECT_EQ(statusDeliveries, 0);
  EXPECT_TRUE(shownPreview.isNull());
  EXPECT_TRUE(shownNumbers.isEmpty());
}

TEST_F(FrameHookTest, PhotoFrameIsStretchedToTheFrameAndLetsTheVideoThroughItsWhite) {
  HookSnapshot withFrame = base;
  withFrame.UsePhotoFrame = true;
  Publish(withFrame);
  // The 32 x 24 picture stretched onto 64 x 48 puts the opening at x 16..47 and y 12..35. So (32,
  // 24) shows video, and (2, 2) and (61, 45) show the border.
  const QImage drawn = RunFrame(64, 48);
  EXPECT_EQ(withFrame.PhotoFrame.size(), QSize(32, 24)) << "the shared picture is not changed";
  EXPECT_EQ(drawn.pixelColor(2, 2), kFrameColour);
  EXPECT_EQ(drawn.pixelColor(61, 45), kFrameColour);
  EXPECT_EQ(drawn.pixelColor(32, 24), kVideo);

  Publish(base);  // "使用像框" off: the next frame has no frame
  EXPECT_EQ(RunFrame(64, 48).pixelColor(2, 2), kVideo);
}

// The hook tells the engine where it drew and what its photo frame covers whatever the picture;
// when the frame is switched off, what the engine kept for it gets the picture back before
// anything is drawn.
TEST_F(FrameHookTest, TellsWhereItDrewAndWhatItCoversAndGivesBackWhatItNoLongerCovers) {
  // Position 4 puts the watermark in the opening. There it is drawn but covers no part of the
  // frame, which is why Drawn may hold more than Covers.
  HookSnapshot withFrame = base;
  withFrame.UsePhotoFrame = true;
  withFrame.PictureWatermark = true;
  withFrame.WatermarkFile = watermarkFile;
  withFrame.WatermarkPosition = 4;  // centre, in the opening
  Publish(withFrame);
  THookInfo first;
  first.Bitmap = Filled(64, 48, kVideo);
  hook.ProcessFrame(first);
  ASSERT_TRUE(first.Drawn && first.Covers);
  EXPECT_FALSE(first.Covers->isEmpty());
  EXPECT_TRUE((*first.Covers - *first.Drawn).isEmpty()) << "covered but not drawn";
  EXPECT_TRUE(first.Covers->contains(QPoint(2, 2)));
  EXPECT_FALSE(first.Covers->contains(QPoint(32, 24))) << "the opening shows the picture";
  EXPECT_TRUE(first.Drawn->contains(QPoint(32, 24))) << "the watermark is drawn there";

  Publish(base);
  THookInfo second;
  // The frame the hook left is kept, with the region it covered marked as kept. With the photo
  // frame now off, the hook must ask Refresh for exactly that region before drawing. Here Refresh
  // paints video back, and nothing new is drawn or covered.
  second.Bitmap = first.Bitmap;  // what the hook left, kept
  second.Kept = *first.Covers;
  QRegion refreshed;
  second.Refresh = [&](const QRegion& area) {
    refreshed += area;
    QPainter painter(&second.Bitmap);
    for (const QRect& rect : area) painter.fillRect(rect, kVideo);
  };
  hook.ProcessFrame(second);
  EXPECT_EQ(refreshed, *first.Covers);
  ASSERT_TRUE(second.Drawn && second.Covers);
  EXPECT_TRUE(second.Drawn->isEmpty());
  EXPECT_TRUE(second.Covers->isEmpty());
  EXPECT_EQ(second.Bitmap.pixelColor(2, 2), kVideo);
}

TEST_F(FrameHookTest, PictureWatermarkIsDrawnWhileItsFileExists) {
  HookSnapshot withMark = base;
  withMark.PictureWatermark = true;
  withMark.WatermarkFile = watermarkFile;
  // An 8 x 8 mark at the bottom right reaches (60, 44) but not (52, 44).
  withMark.WatermarkPosition = 8;  // right, bottom
  Publish(withMark);
  QImage drawn = RunFrame(64, 48);
  EXPECT_EQ(drawn.pixelColor(60, 44), kWatermarkColour);
  EXPECT_EQ(drawn.pixelColor(52, 44), kVideo);

  // The snapshot still holds the watermark picture; only the missing file stops it being drawn.
  ASSERT_TRUE(QFile::remove(watermarkFile));
  EXPECT_EQ(RunFrame(64, 48).pixelColor(60, 44), kVideo);
}

TEST_F(FrameHookTest, TextWatermarkNeedsMoreThanBlanks) {
  auto changedPixels = [this](const QString& text) {
    HookSnapshot withText = base;
    withText.TextWatermark = true;
    withText.WatermarkText = text;
    withText.WatermarkFont.setPixelSize(20);
    Publish(withText);
    const QImage drawn = RunFrame(64, 48);
    int changed = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x) changed += drawn.pixelColor(x, y) != kVideo;
    return changed;
  };
  EXPECT_GT(changedPixels("WM"), 20);
  // Blanks alone draw nothing, though the text watermark is on.
  EXPECT_EQ(changedPixels("   "), 0);
}

TEST_F(FrameHookTest, StillPictureHoldsTheShownFrameAndAdvancesTheNumber) {
  struct Case {
    const char* type;
    bool exact;  // bmp keeps every pixel, jpg is lossy
  };
  // For jpg the request with 099 saves 099.jpg. For bmp the folder then holds 099.jpg from the
  // first pass and 099.bmp, which is why two files are expected there.
  for (const Case& c : {Case{"jpg", false}, Case{"bmp", true}}) {
    SCOPED_TRACE(c.type);
    HookSnapshot withFrame = base;
    withFrame.UsePhotoFrame = true;
    withFrame.StillType = c.type;
    Publish(withFrame);
    pictureNumber.Set("099");
    shownNumbers.clear();
    state.SnapshotRequested = true;
    RunFrame();
    DeliverToWindow();
    // The first frame consumed the request, so this one saves nothing.
    RunFrame();  // no request: nothing more is saved

    const QString saved = dir.path() + "/pictures/099." + c.type;
    const QImage still(saved);
    ASSERT_FALSE(still.isNull()) << saved.toStdString();
    ASSERT_EQ(still.size(), shownPreview.size());
    // Border, opening and the far border are compared with the delivered preview. The jpg may
    // differ by up to 12 over its three channels together.
    const QPoint probes[] = {{2, 2}, {32, 24}, {60, 44}};
    for (QPoint p : probes) {
      const QColor a = still.pixelColor(p), b = shownPreview.pixelColor(p);
      const int tolerance = c.exact ? 0 : 12;
      EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()),
                tolerance)
          << p.x() << "," << p.y();
    }
    EXPECT_EQ(shownNumbers, QStringList({"099", "100"}));
    EXPECT_EQ(pictureNumber.Text(), "100");
    EXPECT_EQ(QDir(dir.path() + "/pictures").entryList(QDir::Files).size(), std::strcmp(c.type, "jpg") == 0 ? 1 : 2);
  }
}

// "高画质" gives the hook 32-bit frames and a bmp still keeps them 32-bit, unless a picture was
// blended in, which leaves the frame with 24 bits; text is drawn without changing them.
TEST_F(FrameHookTest, ABmpStillHasTheFramesBitsPerPixel) {
  const struct {
    QImage::Format format;
    bool photoFrame;
    bool pictureWatermark;
    bool textWatermark;
    int bits;
  } cases[] = {
      {QImage::Format_BGR888, false, false, false, 24}, {QImage::Format_RGB32, false, false, false, 32},
      {QImage::Format_RGB32, false, false, true, 32},   {QImage::Format_RGB32, true, false, false, 24},
      {QImage::Format_RGB32, false, true, false, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " frame " << c.photoFrame << " picture "
                                    << c.pictureWatermark << " text " << c.textWatermark);
    HookSnapshot bmp = base;
    bmp.StillType = "bmp";
    bmp.UsePhotoFrame = c.photoFrame;
    bmp.PictureWatermark = c.pictureWatermark;
    bmp.WatermarkFile = watermarkFile;
    bmp.TextWatermark = c.textWatermark;
    bmp.WatermarkText = "WM";
    Publish(bmp);
    pictureNumber.Set("001");
    state.SnapshotRequested = true;
    THookInfo info;
    info.Bitmap = Filled(64, 48, kVideo).convertToFormat(c.format);
    hook.ProcessFrame(info);
    QFile still(dir.path() + "/pictures/001.bmp");
    ASSERT_TRUE(still.open(QIODevice::ReadOnly));
    const QByteArray header = still.read(30);
    ASSERT_EQ(header.size(), 30);
    EXPECT_EQ(header.left(2), "BM");
    // In a BMP header the 16-bit little-endian bits-per-pixel field sits at byte 28.
    EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 28), c.bits);
    EXPECT_EQ(QImage(still.fileName()).convertToFormat(QImage::Format_RGB32), info.Bitmap.convertToFormat(QImage::Format_RGB32))
        << "the frame as drawn";
    still.remove();  // the next case saves under 001 again
  }
}

TEST_F(FrameHookTest, AStillThatCannotBeWrittenIsConsumedWithoutAdvancing) {
  HookSnapshot unwritable = base;
  // A folder under /proc cannot be created. The request is still cleared and the number stays at
  // its starting 001.
  unwritable.StillFolder = "/proc/vexlo-no-such-folder/";
  Publish(unwritable);
  state.SnapshotRequested = true;
  RunFrame();
  EXPECT_FALSE(state.SnapshotRequested.load());
  EXPECT_EQ(pictureNumber.Text(), "001");
  EXPECT_FALSE(QFile::exists("/proc/vexlo-no-such-folder/001.jpg"));
}

// The number set back to 001 over pictures already taken: the still goes to the first free
// number and the box shows the one after it; the old pictures stay as they were.
TEST_F(FrameHookTest, AStillNeverReplacesAnExistingPicture) {
  // Both old pictures hold the three bytes "old", so their sizes show that neither was
  // overwritten. The still skips to 003, and the box shows 003 and then 004.
  QDir().mkpath(dir.path() + "/pictures");
  for (const char* name : {"001.jpg", "002.jpg"}) {
    QFile old(dir.path() + "/pictures/" + name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  pictureNumber.Set("001");
  state.SnapshotRequested = true;
  RunFrame();
  DeliverToWindow();
  EXPECT_FALSE(QImage(dir.path() + "/pictures/003.jpg").isNull());
  EXPECT_EQ(QFile(dir.path() + "/pictures/001.jpg").size(), 3);
  EXPECT_EQ(QFile(dir.path() + "/pictures/002.jpg").size(), 3);
  EXPECT_EQ(shownNumbers, QStringList({"003", "004"}));
}

}  // namespace
