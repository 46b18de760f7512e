// A recording whose camera drops off the bus goes on: the sound unbroken, the picture at the
// output's rate showing the camera's absence, and the same camera, back under another node,
// continuing in the same file on the same timeline. Modelled cameras on both camera paths, the
// test microphone's tone, recordings checked by decoding them.

#include "devices/camera_identity.h"
#include "encoder/ffencoder.h"
#include "platform/sim/fake_v4l2_cameras.h"
#include "tests/devices/camera_tasks.h"
#include "tests/devices/device_test_support.h"
#include "tests/devices/modelled_v4l2_input.h"
#include "tests/devices/recording_probe.h"
#include "tests/simulated_platform.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double FrameSeconds = 1.0 / 30;
// What the test's hook makes of a frame that stands in for the lost camera: black, so that the
// gap shows in the decoded luma.
constexpr double CardLuma = 30;

struct ContinuityCase {
  const char* name;
  bool byName;
  const char* extension;
  bool sameCameraBack;
};

// Longest run of samples without the tone (all near silence) between the first half second and
// the last tenth of a second, in seconds.
double LongestSilence(const RecordingContents& contents) {
  const size_t from = static_cast<size_t>(contents.audioRate / 2);
  const size_t to = contents.audioSamples.size() - static_cast<size_t>(contents.audioRate / 10);
  size_t run = 0, longest = 0;
  for (size_t i = from; i < to; ++i) {
    run = std::abs(contents.audioSamples[i]) < 0.02 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return static_cast<double>(longest) / contents.audioRate;
}

// The camera that comes back is the lost one by its port and name; the same name on another port
// is the same camera moved; anything else in its port is another camera.
TEST(CameraIdentityTest, ACameraIsKnownAgainByPortThenName) {
  const CameraIdentity lost{"usb-1", "HD Webcam C270", true};
  const struct {
    const char* name;
    std::vector<VideoCaptureDevice> cameras;
    std::optional<size_t> found;
  } cases[] = {
      {"back in its port under another node", {{"Integrated Camera", "/dev/video0", false, "pci-0"}, {"HD Webcam C270", "/dev/video4", false, "usb-1"}}, 1},
      {"moved to another port", {{"HD Webcam C270", "/dev/video2", false, "usb-3"}}, 0},
      {"its twin elsewhere, itself in its port", {{"HD Webcam C270", "/dev/video2", false, "usb-3"}, {"HD Webcam C270", "/dev/video6", false, "usb-1"}}, 1},
      {"another camera in its port", {{"Integrated Camera", "/dev/video2", false, "usb-1"}}, std::nullopt},
      {"still away", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceCatalog catalog;
    catalog.Video = c.cameras;
    EXPECT_EQ(FindCameraAgain(catalog, lost), c.found);
  }
}

class CameraContinuityTest : public ::testing::TestWithParam<ContinuityCase> {
 protected:
  void SetUp() override {
    setenv("VEXLO_TEST_DEVICES", "microphone", 1);
    platform.UseV4l2(&cameras);
    platform.UseMachineDevices();
    RegisterModelledV4l2Input();
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(encoder.LoadLibraries("")) << encoder.LastErrorText();
    ASSERT_TRUE(RegisterVFWCaptureDevice());
    ASSERT_TRUE(RegisterWaveCaptureDevice());
    encoder.OnVideoOutputHook = [](TFFEncoder*, PHookInfo info) {
      if (info->CameraAway) info->Bitmap.fill(Qt::black);
    };
  }
  void TearDown() override { unsetenv("VEXLO_TEST_DEVICES"); }

  // Starts a recording of camera and microphone into `file`, the camera by name or by driver index.
  void Start(bool byName, const std::string& file) {
    task = AddCameraTask(encoder, byName, "HD Webcam C270", "640x480", "30");
    ASSERT_GE(task, 0) << encoder.LastErrorText();
    ASSERT_GE(AddDefaultSoundInput(encoder, task), 0) << encoder.LastErrorText();
    TOutputOptions output;
    InitOutputOptions(&output);
    const bool avi = file.ends_with(".avi");
    output.Options = std::string(avi ? " -c:a pcm_s16le -bf 0" : " -c:a aac -b:a 128k") +
                     " -ar 44100 -s 320x240 -qscale 6 -c:v mpeg4 -r 30";
    output.VideoOutputHook = true;
    ASSERT_GE(encoder.SetOutput(task, file, output), 0) << encoder.LastErrorText();
    started = Clock::now();
    encoder.StartTask(task);
  }

  // Stops and tells how long the recording ran by the wall clock.
  double Stop() {
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    encoder.StopTasks(true);
    return seconds;
  }

  FakeV4l2System cameras;
  ScopedSimulatedPlatform platform;
  QTemporaryDir folder;
  TFFEncoder encoder;
  int task = -1;
  Clock::time_point started;
};

TEST_P(CameraContinuityTest, TheRecordingGoesOnThroughTheGapInOneFile) {
  const ContinuityCase& c = GetParam();
  cameras.Plug(0, FakeCamera::UvcWebcam());
  FakeCamera returning = FakeCamera::UvcWebcam();
  if (!c.sameCameraBack) {
    // Another camera, in the very port the lost one used.
    returning = FakeCamera::Nv12Only();
    returning.busInfo = FakeCamera::UvcWebcam().busInfo;
  }
  // Gone after a second and a half; back (or the other one there) a second later as /dev/video2.
  cameras.UnplugAfterFrames(0, 45, FakeV4l2System::Return{2, 1000ms, returning});
  const std::string file = folder.filePath(QStringLiteral("continuity.") + c.extension).toStdString();
  Start(c.byName, file);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(encoder.AnyTaskRunning());
  std::this_thread::sleep_for(4500ms);
  EXPECT_TRUE(encoder.AnyTaskRunning()) << "the lost camera ended the recording";
  const double wallSeconds = Stop();

  const auto contents = ProbeRecording(file);
  ASSERT_TRUE(contents.has_value());
  EXPECT_FALSE(contents->decodeErrors);
  const double videoSeconds = contents->videoFrames * FrameSeconds;
  // Within a frame on a quiet machine; the wall clock is read around the start and the stop,
  // whose own delays on a busy one add a frame or two either way. A jump or a lost stretch at
  // the gap would be many frames.
  EXPECT_NEAR(videoSeconds, wallSeconds, 3 * FrameSeconds) << "the picture's timeline jumped or lost time";

  // The sound: the tone without a gap, ending with the picture.
  EXPECT_NEAR(contents->audioFrequency, 440, 44);
  EXPECT_LT(LongestSilence(*contents), 0.005) << "the sound broke off";
  EXPECT_GT(contents->audioSeconds, videoSeconds - 0.040);
  EXPECT_LT(contents->audioSeconds, videoSeconds + 0.040 + 1024.0 / 44100);

  // The picture: the camera's, the card from about 1.5 s for as long as it was away, then the
  // camera's moving picture again.
  const std::vector<double>& luma = contents->frameLuma;
  const auto firstCard = std::find_if(luma.begin(), luma.end(), [](double l) { return l < CardLuma; });
  ASSERT_NE(firstCard, luma.end()) << "no frame showed the camera's absence";
  const double cardFrom = static_cast<double>(firstCard - luma.begin()) * FrameSeconds;
  EXPECT_NEAR(cardFrom, 1.5, 0.5);
  const auto lastCard = std::find_if(luma.rbegin(), luma.rend(), [](double l) { return l < CardLuma; }).base();
  const long cards = std::count_if(firstCard, lastCard, [](double l) { return l < CardLuma; });
  EXPECT_EQ(cards, lastCard - firstCard) << "the card came and went during the gap";
  if (c.sameCameraBack) {
    const double gapSeconds = static_cast<double>(cards) * FrameSeconds;
    EXPECT_GT(gapSeconds, 0.9);
    EXPECT_LT(gapSeconds, 2.0) << "the camera back was not picked up within a second";
    const auto after = contents->frameChanged.begin() + (lastCard - luma.begin());
    EXPECT_GE(std::count(after, contents->frameChanged.end(), true), 20) << "the picture after the gap does not move";
    EXPECT_EQ(cameras.LastStreamed("/dev/video2").width, 640u);
  } else {
    EXPECT_EQ(lastCard, luma.end()) << "the other camera's picture was taken for the lost one's";
    EXPECT_EQ(cameras.LastStreamed("/dev/video2").width, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    BothCameraPaths, CameraContinuityTest,
    ::testing::Values(ContinuityCase{"DriverMp4", false, "mp4", true}, ContinuityCase{"DriverAvi", false, "avi", true},
                      ContinuityCase{"ByNameMp4", true, "mp4", true}, ContinuityCase{"ByNameAvi", true, "avi", true},
                      ContinuityCase{"DriverOtherCameraBack", false, "mp4", false},
                      ContinuityCase{"ByNameOtherCameraBack", true, "mp4", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A camera that stays away from a recording without sound: the recording ends as a lost device
// always did, once its wait is over (cut short here by stopping it, which must end the wait).
TEST_F(CameraContinuityTest, AStopEndsTheWaitForTheCamera) {
  cameras.Plug(0, FakeCamera::UvcWebcam());
  cameras.UnplugAfterFrames(0, 15);
  TInputOptions video;
  InitInputOptions(&video);
  video.Options = "-f vfwcapture -r 30";
  video.CameraSize = "640x480";
  task = encoder.AddTask("0", video);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = " -s 320x240 -qscale 6 -c:v mpeg4 -r 30";
  output.VideoOutputHook = true;
  const std::string file = folder.filePath("picture-only.mp4").toStdString();
  ASSERT_GE(encoder.SetOutput(task, file, output), 0) << encoder.LastErrorText();
  std::optional<TTaskEnd> ended;
  encoder.OnTaskEnded = [&](TFFEncoder*, int, const TTaskEnd& end) { ended = end; };
  started = Clock::now();
  encoder.StartTask(task);
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(encoder.AnyTaskRunning());
  const auto stopping = Clock::now();
  const double wallSeconds = Stop();
  EXPECT_LT(Clock::now() - stopping, 2s) << "the stop waited for the camera";
  EXPECT_FALSE(ended.has_value()) << "a stopped recording counted as ending by itself";

  const auto contents = ProbeRecording(file);
  ASSERT_TRUE(contents.has_value());
  EXPECT_NEAR(contents->videoFrames * FrameSeconds, wallSeconds, 2 * FrameSeconds);
  EXPECT_LT(contents->frameLuma.back(), CardLuma) << "the frames while it was away are not the card";
}

}  // namespace
