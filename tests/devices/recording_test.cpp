// Recordings through the engine with the capture inputs, checked by decoding the file.

#include "encoder/ffencoder.h"
#include "platform/sim/scripted_capture_driver.h"
#include "platform/sim/scripted_wave_in.h"
#include "tests/devices/device_test_support.h"
#include "tests/devices/recording_probe.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using namespace std::chrono_literals;

const std::string SoundOptions = "-f wavecapture -ar 44100 -ac 2 -sample_fmt s16";
// The recording options of an mp4 recording with FFmpeg's own AAC encoder.
const std::string Mp4Options =
    " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 320x240 -qscale 6  -c:v mpeg4  -b:v 320k"
    " -r 1000/40";

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(encoder.LoadLibraries("")) << encoder.LastErrorText();
    // Through the front, as the capture session registers them.
    ASSERT_TRUE(RegisterVFWCaptureDevice());
    ASSERT_TRUE(RegisterWaveCaptureDevice());
  }

  // Starts a task of the video input, the sound input (device -1) and the mp4 output.
  void Start(const std::string& videoName, const std::string& videoOptions) {
    TInputOptions video;
    InitInputOptions(&video);
    video.Options = videoOptions;
    task = encoder.AddTask(videoName, video);
    ASSERT_GE(task, 0) << encoder.LastErrorText();
    TInputOptions sound;
    InitInputOptions(&sound);
    sound.Options = SoundOptions;
    ASSERT_GE(encoder.AddInput(task, "-1", sound), 0) << encoder.LastErrorText();
    TOutputOptions output;
    InitOutputOptions(&output);
    output.Options = Mp4Options;
    ASSERT_GE(encoder.SetOutput(task, file(), output), 0) << encoder.LastErrorText();
    encoder.StartTask(task);
  }

  std::string file() const { return folder.filePath("capture.mp4").toStdString(); }

  QTemporaryDir folder;
  TFFEncoder encoder;
  int task = -1;
};

class TestDeviceRecordingTest : public RecordingTest,
                                public ::testing::WithParamInterface<std::pair<std::string, std::string>> {
 protected:
  void SetUp() override {
    setenv("VEXLO_TEST_DEVICES", "1", 1);
    platform.SetDevices(TestDeviceCatalog());
    RecordingTest::SetUp();
  }
  void TearDown() override { unsetenv("VEXLO_TEST_DEVICES"); }
  ScopedSimulatedPlatform platform;
};

TEST_P(TestDeviceRecordingTest, RecordsTheMovingPatternWithTheTone) {
  const auto& [videoName, videoOptions] = GetParam();
  Start(videoName, videoOptions);
  std::this_thread::sleep_for(3s);
  encoder.StopTasks(true);

  const auto contents = ProbeRecording(file());
  ASSERT_TRUE(contents.has_value());
  EXPECT_FALSE(contents->decodeErrors);
  EXPECT_EQ(contents->width, 320);
  EXPECT_EQ(contents->height, 240);
  ASSERT_GT(contents->videoFrames, 10);
  // The pattern moves (a loaded machine may repeat some frames to keep the output rate).
  EXPECT_GE(contents->changedFrames, 5);
  EXPECT_GT(contents->audioSeconds, 1.0);
  EXPECT_GT(contents->audioRms, 0.1);
  EXPECT_NEAR(contents->audioFrequency, 440, 44);
}

// A stop ends the picture first and lets the sound follow to the picture's end: the sound
// heard under the last pictures is kept, and nothing plays past them. Neither the sound
// encoder's priming nor the padding of its last frame counts as sound.
TEST_P(TestDeviceRecordingTest, PictureAndSoundEndTogether) {
  const auto& [videoName, videoOptions] = GetParam();
  Start(videoName, videoOptions);
  std::this_thread::sleep_for(2s);
  encoder.StopTasks(true);

  const auto contents = ProbeRecording(file());
  ASSERT_TRUE(contents.has_value());
  ASSERT_GT(contents->videoFrames, 10);
  const double pictureSeconds = contents->videoFrames * 0.040;
  // The decoder still hands out the last sound frame whole: up to 1024 samples past the end.
  EXPECT_GT(contents->audioSeconds, pictureSeconds - 0.010);
  EXPECT_LT(contents->audioSeconds, pictureSeconds + 1024.0 / 44100 + 0.002);
}

INSTANTIATE_TEST_SUITE_P(
    CameraInputs, TestDeviceRecordingTest,
    ::testing::Values(std::make_pair(std::string("0"), std::string("-f vfwcapture  -r 1000/40")),
                      std::make_pair(std::string("video=Vexlo Test Camera"),
                                     std::string("-f dshow -fpsprobesize 0 -probesize 32 "))),
    [](const auto& info) { return info.index == 0 ? std::string("Vfw") : std::string("ByName"); });

TEST_F(RecordingTest, UnknownCameraNameFailsWithAClearText) {
  ScopedSimulatedPlatform platform;
  platform.SetDevices(TestDeviceCatalog());
  TInputOptions video;
  InitInputOptions(&video);
  video.Options = "-f dshow -fpsprobesize 0 -probesize 32 ";
  EXPECT_LT(encoder.AddTask("video=Nonexistent Camera", video), 0);
  EXPECT_NE(encoder.LastErrorText().find("Video device not found: 'Nonexistent Camera'"),
            std::string::npos)
      << encoder.LastErrorText();
  EXPECT_LT(encoder.AddTask("video=", video), 0);
}

// Frames and sound of the scripted devices at their real rate until the devices go away.
class VanishingDevicesTest : public RecordingTest {
 protected:
  void Feed(std::chrono::milliseconds duration) {
    const std::vector<uint8_t> frame(320 * 240 * 3);
    std::vector<uint8_t> picture = frame;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t n = 0; std::chrono::steady_clock::now() - start < duration; ++n) {
      // A picture that moves: one grey level per frame.
      std::fill(picture.begin(), picture.end(), static_cast<uint8_t>(n * 8));
      drivers.DeliverFrame(picture.data(), static_cast<uint32_t>(picture.size()), n * 40);
      if (ScriptedWaveInSource* source = waveIn.source()) source->Push(Tone(1764));  // 40 ms
      std::this_thread::sleep_until(start + (n + 1) * 40ms);
    }
  }
  std::vector<uint8_t> Tone(int frames) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < frames; ++i, ++toneSample) {
      const auto value = static_cast<int16_t>(16000 * std::sin(2 * M_PI * 440 * toneSample / 44100.0));
      for (int channel = 0; channel < 2; ++channel) {
        bytes.push_back(static_cast<uint8_t>(value & 0xff));
        bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
      }
    }
    return bytes;
  }

  VanishingDevicesTest() {
    platform.UseCaptureDrivers(&drivers);
    platform.UseWaveIn(&waveIn);
  }

  ScriptedCaptureDriverSystem drivers;
  ScriptedWaveInSystem waveIn;
  ScopedSimulatedPlatform platform;
  int64_t toneSample = 0;
};

TEST_F(VanishingDevicesTest, FileIsCompleteWhenCameraAndMicrophoneDisappear) {
  drivers.format.biWidth = 320;
  drivers.format.biHeight = 240;
  Start("0", "-f vfwcapture  -r 1000/40");
  Feed(1500ms);
  drivers.UnplugDevice();  // the camera stops delivering, as on ENODEV
  if (ScriptedWaveInSource* source = waveIn.source()) source->Unplug();  // the microphone closes
  std::this_thread::sleep_for(1s);
  encoder.StopTasks(true);

  const auto contents = ProbeRecording(file());
  ASSERT_TRUE(contents.has_value());
  EXPECT_FALSE(contents->decodeErrors);
  EXPECT_GT(contents->videoFrames, 5);
  EXPECT_GT(contents->changedFrames, 0);
  EXPECT_GT(contents->audioSeconds, 0.5);
  EXPECT_NEAR(contents->audioFrequency, 440, 44);
}

}  // namespace
