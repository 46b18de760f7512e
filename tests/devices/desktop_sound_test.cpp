// Recordings with the sound of a desktop: the private PulseAudio server of the test command is
// laid out like one (an HDMI output first, headphones "vexlo_speaker" as the default output, a
// microphone "vexlo_microphone" that hears 440 Hz). A 1000 Hz tone is played into the default
// output (with paplay, which both PulseAudio and PipeWire's server take); the test camera gives
// the pictures and the sound comes from the server.

#include "audio/recording_source.h"
#include "encoder/ffencoder.h"
#include "platform/device_catalog.h"
#include "platform/linux/machine_platform.h"
#include "tests/devices/device_test_support.h"
#include "tests/devices/recording_probe.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The first output line of a command built from fixed text.
std::string FirstLine(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  std::string text = read ? line : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class DesktopSoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FirstLine("pactl list short sinks 2>/dev/null | grep -c vexlo_speaker") != "1") {
      GTEST_SKIP() << "no server laid out like a desktop answers; run the tests through scripts/test.sh";
    }
    ASSERT_TRUE(folder_.isValid());
    const std::string tone = folder_.filePath("tone.wav").toStdString();
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=1000:duration=30 "
                           "-af volume=4 -ac 2 -y " + tone).c_str()),
              0);
    player_ = std::atoi(FirstLine("paplay --device=vexlo_speaker " + tone + " >/dev/null 2>&1 & echo $!").c_str());
    ASSERT_GT(player_, 0) << "paplay could not be started";
    // The recording starts once the tone plays.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (FirstLine("pactl list short sink-inputs | grep -c .") == "0" && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    setenv("VEXLO_TEST_DEVICES", "camera", 1);
    ASSERT_TRUE(encoder_.LoadLibraries("")) << encoder_.LastErrorText();
    ASSERT_TRUE(RegisterVFWCaptureDevice());
    ASSERT_TRUE(RegisterWaveCaptureDevice());
    // The machine's sound server on the endpoint path.
    platform_.UseMachineDevices();
    platform_.UseEndpoints(MachinePlatform().Endpoints());
    platform_.SetAudioSystemVersion(6);
    SaveRecordingLevels(levels_);
  }
  void TearDown() override {
    if (levels_.SavedBy != SavedLevels::Path::None) RestoreRecordingSource(levels_);
    unsetenv("VEXLO_TEST_DEVICES");
    if (player_ > 0) kill(player_, SIGTERM);
  }

  // Three seconds from the test camera and the sound device, decoded.
  RecordingContents Record(int soundDevice) {
    TInputOptions video;
    InitInputOptions(&video);
    video.Options = "-f vfwcapture  -r 1000/40";
    const int task = encoder_.AddTask("0", video);
    EXPECT_GE(task, 0) << encoder_.LastErrorText();
    TInputOptions sound;
    InitInputOptions(&sound);
    sound.Options = "-f wavecapture -ar 44100 -ac 2 -sample_fmt s16";
    EXPECT_GE(encoder_.AddInput(task, std::to_string(soundDevice), sound), 0) << encoder_.LastErrorText();
    TOutputOptions output;
    InitOutputOptions(&output);
    output.Options = " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 320x240 -c:v mpeg4 -r 1000/40";
    const std::string file = folder_.filePath("desktop.mp4").toStdString();
    EXPECT_GE(encoder_.SetOutput(task, file, output), 0) << encoder_.LastErrorText();
    encoder_.StartTask(task);
    std::this_thread::sleep_for(3s);
    encoder_.StopTasks(true);
    return ProbeRecording(file).value_or(RecordingContents{});
  }

  SavedLevels levels_;
  ScopedSimulatedPlatform platform_;
  pid_t player_ = 0;  // paplay, playing the tone into the default output
  QTemporaryDir folder_;
  TFFEncoder encoder_;
};

constexpr double kHeard = 0.02;  // a tone at this amplitude or more is in the recording

TEST_F(DesktopSoundTest, ThePlaybackChoiceRecordsWhatTheDefaultOutputPlays) {
  SelectPlaybackSource();
  EXPECT_EQ(FirstLine("pactl get-default-source"), "vexlo_speaker.monitor");
  const RecordingContents contents = Record(-1);
  ASSERT_GT(contents.audioSeconds, 1.0);
  EXPECT_GT(ToneAmplitude(contents, 1000), kHeard);
  EXPECT_LT(ToneAmplitude(contents, 440), kHeard / 4);  // not the microphone
}

TEST_F(DesktopSoundTest, TheMicrophoneAndPlaybackChoiceRecordsBothMixed) {
  SelectMicrophoneAndPlaybackSource();
  const int device = FindMicrophoneIndex();
  ASSERT_GE(device, 0);
  EXPECT_EQ(Platform().Devices().Audio.at(static_cast<std::size_t>(device)).Name, kMicrophoneAndPlaybackName);
  const RecordingContents contents = Record(device);
  ASSERT_GT(contents.audioSeconds, 1.0);
  EXPECT_GT(ToneAmplitude(contents, 440), kHeard);
  EXPECT_GT(ToneAmplitude(contents, 1000), kHeard);
}

}  // namespace
