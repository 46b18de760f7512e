// Recordings from generated picture and sound with the option texts the capture session
// writes, checked by decoding the files.

#include "tests/encoder/encoder_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

struct ContainerCase {
  std::string extension;
  std::string options;
  std::string videoCodec;
  std::string audioCodec;
};

// The texts the capture session builds for 640 x 480 at 40 ms a frame.
const ContainerCase kContainers[] = {
    {"mp4", " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40", "mpeg4", "aac"},
    {"avi", " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40", "mpeg4", "aac"},
    {"flv", "-s 640x480 -r 1000/40", "flv1", "mp3"},
    {"swf", " -c:a libmp3lame  -b:a 128k -ar 44100 -s 640x480 -qscale 6  -b:v 320k -r 1000/40", "flv1", "mp3"},
};

void PrintTo(const ContainerCase& container, std::ostream* out) { *out << container.extension; }

class ContainerRecording : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(ContainerRecording, ThreeSecondsDecodeWithPictureAndSoundInStep) {
  const ContainerCase& container = GetParam();
  TempFolder folder;
  const auto file = folder.Path() / ("clip." + container.extension);
  TFFEncoder encoder;
  const int task = SetUpRecording(encoder, file.string(), container.options, 3);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  encoder.StartTask(task);
  ASSERT_TRUE(WaitUntilIdle(encoder, 120));
  encoder.StopTasks(true);

  const auto facts = ReadRecording(file);
  ASSERT_TRUE(facts && facts->video && facts->audio);
  // avi shifts its picture by the sound encoder's priming and so indexes one empty frame more,
  // as it does for the ffmpeg tool: hence "within one frame" holds with a hair of slack.
  const double frame = 1.0 / 25 + 1e-6;
  EXPECT_EQ(facts->video->codec, container.videoCodec);
  EXPECT_EQ(facts->audio->codec, container.audioCodec);
  EXPECT_EQ(facts->video->width, 640);
  EXPECT_EQ(facts->video->height, 480);
  EXPECT_NEAR(facts->video->frameRate, 25, 0.01);
  EXPECT_NEAR(facts->video->durationSeconds, 3, frame) << facts->video->frames << " frames";
  EXPECT_EQ(facts->audio->sampleRate, 44100);
  EXPECT_NEAR(facts->audio->durationSeconds, facts->video->durationSeconds, 2 * frame);
  EXPECT_NEAR(facts->audio->startSeconds, facts->video->startSeconds, frame);
}

INSTANTIATE_TEST_SUITE_P(Containers, ContainerRecording, ::testing::ValuesIn(kContainers),
                         [](const auto& info) { return info.param.extension; });

// flv carries H.264 and AAC too when "H.264" is chosen.
const ContainerCase kH264Containers[] = {
    {"mp4", kH264RecordingOptions, "h264", "aac"},
    {"avi", kH264AviRecordingOptions, "h264", "aac"},
    {"flv", kH264RecordingOptions, "h264", "aac"},
};

INSTANTIATE_TEST_SUITE_P(H264, ContainerRecording, ::testing::ValuesIn(kH264Containers),
                         [](const auto& info) { return info.param.extension; });

// The stop rewrites an mp4 with its index ahead of the pictures and sound, so a browser plays it
// while it loads, whichever video codec it holds.
TEST(Mp4Index, AtTheFrontOfTheFileAfterTheStop) {
  const std::pair<const char*, std::string> codecs[] = {
      {"mpeg4", kContainers[0].options},
      {"h264", kH264RecordingOptions},
  };
  for (const auto& [codec, options] : codecs) {
    SCOPED_TRACE(codec);
    TempFolder folder;
    const auto file = folder.Path() / "indexed.mp4";
    ASSERT_NO_FATAL_FAILURE(RecordGenerated(file, options, 2));

    const std::vector<std::string> boxes = Mp4TopLevelBoxes(file);
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_NE(moov, boxes.end());
    ASSERT_NE(mdat, boxes.end());
    EXPECT_LT(moov, mdat);
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "moof"), 0) << "an ordinary mp4, not fragments";
    const auto facts = ReadRecording(file);
    ASSERT_TRUE(facts && facts->video);
    EXPECT_EQ(facts->video->codec, codec);
  }
}

// The hook paints a white and a black square, or replaces the bitmap by a white one of another
// size and format; what the recorded frames hold must follow, unless the hook turns CopyBack off.
// A hook that tells where it drew has only that area taken: here, the white square alone.
enum class HookAction { Paint, PaintWithoutCopyBack, PaintTellingWhiteOnly, Replace };

struct HookCase {
  const char* name;
  int bits;
  HookAction action;
};

void PrintTo(const HookCase& hookCase, std::ostream* out) { *out << hookCase.name; }

class HookMarker : public ::testing::TestWithParam<HookCase> {};

TEST_P(HookMarker, TheRecordingHoldsWhatTheHookLeft) {
  const HookCase& hookCase = GetParam();
  TempFolder folder;
  const auto file = folder.Path() / "marked.avi";
  TFFEncoder encoder;
  std::atomic<int> wrongFormat{0};
  encoder.OnVideoOutputHook = [&](TFFEncoder*, PHookInfo info) {
    const auto expected = hookCase.bits == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
    if (info->Bitmap.format() != expected || info->Bitmap.width() != 320) ++wrongFormat;
    if (hookCase.action == HookAction::Replace) {
      info->Bitmap = QImage(160, 120, QImage::Format_ARGB32);
      info->Bitmap.fill(Qt::white);
      return;
    }
    QPainter painter(&info->Bitmap);
    painter.fillRect(0, 0, 64, 64, Qt::white);
    painter.fillRect(64, 0, 64, 64, Qt::black);
    info->CopyBack = hookCase.action != HookAction::PaintWithoutCopyBack;
    if (hookCase.action == HookAction::PaintTellingWhiteOnly) info->Drawn = QRegion(0, 0, 64, 64);
  };
  const int task = SetUpRecording(encoder, file.string(),
                                  " -c:a aac -s 320x240 -qscale 2  -c:v mpeg4 -r 1000/40", 1,
                                  hookCase.bits);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  encoder.StartTask(task);
  ASSERT_TRUE(WaitUntilIdle(encoder, 60));
  encoder.StopTasks(true);
  EXPECT_EQ(wrongFormat, 0);

  const QImage picture = DecodedPicture(file, 10);
  ASSERT_FALSE(picture.isNull());
  const int white = qGray(picture.pixel(32, 32));
  const int black = qGray(picture.pixel(96, 32));
  switch (hookCase.action) {
    case HookAction::Paint:
      EXPECT_GT(white, 230);
      EXPECT_LT(black, 25);
      break;
    case HookAction::PaintWithoutCopyBack:
      EXPECT_FALSE(white > 230 && black < 25) << "the marker reached the file";
      break;
    case HookAction::PaintTellingWhiteOnly:
      EXPECT_GT(white, 230);
      EXPECT_GT(black, 25) << "an area the hook did not name reached the file";
      break;
    case HookAction::Replace:
      EXPECT_GT(white, 230);
      EXPECT_GT(black, 230);
      EXPECT_GT(qGray(picture.pixel(300, 220)), 230);
      break;
  }
}

const HookCase kHookCases[] = {
    {"paint24", 24, HookAction::Paint},
    {"paint32", 32, HookAction::Paint},
    {"noCopyBack24", 24, HookAction::PaintWithoutCopyBack},
    {"whiteOnly24", 24, HookAction::PaintTellingWhiteOnly},
    {"whiteOnly32", 32, HookAction::PaintTellingWhiteOnly},
    {"replace32", 32, HookAction::Replace},
};

INSTANTIATE_TEST_SUITE_P(Hooks, HookMarker, ::testing::ValuesIn(kHookCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A picture at 10 a second recorded at 25 fills two or three output frames; the hook, called
// once for it, is told how many, and those numbers add up to the frames of the file.
TEST(HookFrames, APictureRepeatedToKeepTheRateTellsHowManyFramesItFills) {
  TempFolder folder;
  const auto file = folder.Path() / "slow.mp4";
  TFFEncoder encoder;
  std::atomic<int64_t> calls{0};
  std::atomic<int64_t> frames{0};
  encoder.OnVideoOutputHook = [&](TFFEncoder*, PHookInfo info) {
    ++calls;
    frames += info->Frames;
  };
  const int task = AddTestInputs(encoder, 2, "testsrc2=size=320x240:rate=10");
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = " -c:a aac -s 320x240 -qscale 6  -c:v mpeg4 -r 1000/40";
  output.VideoOutputHook = true;
  ASSERT_GE(encoder.SetOutput(task, file.string(), output), 0) << encoder.LastErrorText();
  encoder.StartTask(task);
  ASSERT_TRUE(WaitUntilIdle(encoder, 60));
  encoder.StopTasks(true);

  const auto facts = ReadRecording(file);
  ASSERT_TRUE(facts && facts->video);
  EXPECT_EQ(frames, facts->video->frames);
  EXPECT_NEAR(calls, 20, 1);
  EXPECT_NEAR(frames, 50, 2);
}

// A hook that covers a square on every frame finds it on the next frame as it left it: the engine
// did not fill the picture in there. Once the hook stops covering, by filling the picture back in
// itself or by failing, the recording shows the picture there again.
enum class CoverEnd { Refresh, Throw };

class HookCover : public ::testing::TestWithParam<CoverEnd> {};

int WhitePixels(const QImage& picture, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += qGray(picture.pixel(x, y)) > 240;
  return count;
}

TEST_P(HookCover, KeptAsTheHookLeftItUntilItStopsCovering) {
  TempFolder folder;
  const auto file = folder.Path() / "covered.avi";
  TFFEncoder encoder;
  const QRect square(0, 0, 64, 64);
  const int all = square.width() * square.height();
  constexpr int kLastCovered = 9;
  std::atomic<int> keptFrames{0}, keptWrong{0}, whiteAfterRefresh{-1};
  encoder.OnVideoOutputHook = [&](TFFEncoder*, PHookInfo info) {
    if (!info->Kept.isEmpty()) {
      ++keptFrames;
      if (info->Kept != QRegion(square) || WhitePixels(info->Bitmap, square) != all) ++keptWrong;
    }
    if (info->FrameNumber <= kLastCovered) {
      QPainter(&info->Bitmap).fillRect(square, Qt::white);
      info->Drawn = QRegion(square);
      info->Covers = QRegion(square);
    } else if (info->FrameNumber == kLastCovered + 1) {
      if (GetParam() == CoverEnd::Throw) throw std::runtime_error("the hook failed");
      info->Refresh(info->Kept);
      whiteAfterRefresh = WhitePixels(info->Bitmap, square);
      info->Drawn = QRegion();
      info->Covers = QRegion();
    }
  };
  const int task = SetUpRecording(encoder, file.string(), " -c:a aac -s 320x240 -qscale 2  -c:v mpeg4 -r 1000/40", 1);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  encoder.StartTask(task);
  ASSERT_TRUE(WaitUntilIdle(encoder, 60));
  encoder.StopTasks(true);

  EXPECT_EQ(keptFrames, kLastCovered + 1);
  EXPECT_EQ(keptWrong, 0);
  if (GetParam() == CoverEnd::Refresh) {
    EXPECT_LT(whiteAfterRefresh, all / 2);
  }
  const QImage covered = DecodedPicture(file, kLastCovered);
  const QImage uncovered = DecodedPicture(file, kLastCovered + 1);
  ASSERT_FALSE(covered.isNull() || uncovered.isNull());
  EXPECT_GT(WhitePixels(covered, square), all * 9 / 10);
  EXPECT_LT(WhitePixels(uncovered, square), all / 2);
}

INSTANTIATE_TEST_SUITE_P(Ends, HookCover, ::testing::Values(CoverEnd::Refresh, CoverEnd::Throw),
                         [](const auto& info) { return info.param == CoverEnd::Refresh ? "refresh" : "fail"; });

TEST(StopTasks, StoppingARecordingMidwayLeavesAPlayableFile) {
  TempFolder folder;
  const auto file = folder.Path() / "stopped.mp4";
  TFFEncoder encoder;
  const int task = SetUpRecording(
      encoder, file.string(),
      " -c:a aac -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40", 600);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  EXPECT_GE(RunUntilFrames(encoder, task, 30), 30);
  EXPECT_FALSE(encoder.AnyTaskRunning());

  const auto facts = ReadRecording(file);
  ASSERT_TRUE(facts && facts->video && facts->audio);
  EXPECT_GE(facts->video->frames, 30);
  EXPECT_LT(facts->video->durationSeconds, 600);
}

// The hook waits for the window's thread, as a hook that hands its picture over does; a stop that
// did not serve that thread's events meanwhile would never return.
TEST(StopTasks, ServesTheCallingThreadsQtEventsWhileItWaits) {
  int argc = 1;
  char name[] = "encoder_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  TempFolder folder;
  TFFEncoder encoder;
  const int task = SetUpRecording(encoder, (folder.Path() / "served.avi").string(),
                                  " -c:a aac -s 320x240 -c:v mpeg4 -r 1000/40", 600);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  std::atomic<int> served{0};
  encoder.OnVideoOutputHook = [&](TFFEncoder*, PHookInfo) {
    QMetaObject::invokeMethod(&app, [&] { ++served; }, Qt::BlockingQueuedConnection);
  };
  encoder.StartTask(task);
  while (served < 3) QCoreApplication::processEvents();
  encoder.StopTasks(true);
  EXPECT_FALSE(encoder.AnyTaskRunning());
  encoder.OnVideoOutputHook = nullptr;
}

TEST(StopTasks, ReturnsAtOnceWhenNothingRunsAndClearTasksEmptiesTheError) {
  TFFEncoder encoder;
  encoder.StopTasks(true);
  TInputOptions input;
  InitInputOptions(&input);
  input.Options = "-f nosuchformat";
  EXPECT_LT(encoder.AddTask("x", input), 0);
  EXPECT_FALSE(encoder.LastErrorText().empty());
  encoder.ClearTasks();
  EXPECT_EQ(encoder.LastErrorText(), "");
}

}  // namespace
