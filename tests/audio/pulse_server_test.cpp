// The real backends against the private PulseAudio server the test command starts: a null sink
// "vexlo_speaker" described "Speaker" and a null source "vexlo_microphone" described
// "Microphone". The server's state is read with pactl, independently of the code under test,
// and put back after each test because other tests share the server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>

#include "audio/recording_source.h"
#include "audio/saved_levels.h"
#include "platform/linux/alsa_mixer.h"
#include "platform/linux/pulse_connection.h"
#include "platform/linux/pulse_endpoints.h"

namespace {

constexpr char kSink[] = "vexlo_speaker";
constexpr char kSource[] = "vexlo_microphone";
constexpr char kMonitor[] = "vexlo_speaker.monitor";

std::string Pactl(const std::string& arguments) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("pactl " + arguments + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return output;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get()) != nullptr) output += buffer;
  return output;
}

// The first channel's raw volume (PA_VOLUME_NORM is 65536).
long RawVolume(const char* kind, const char* name) {
  // "Volume: front-left: 65536 / 100% / 0.00 dB, ..."
  const std::string text = Pactl(std::string("get-") + kind + "-volume " + name);
  const std::size_t channel = text.find(':', text.find("Volume:") + 7);
  if (text.rfind("Volume:", 0) != 0 || channel == std::string::npos) return -1;
  char* end = nullptr;
  const long raw = std::strtol(text.c_str() + channel + 1, &end, 10);
  return end == text.c_str() + channel + 1 ? -1 : raw;
}

long RawOfPercent(double percent) { return std::lround(percent / 100.0 * 65536); }

bool Muted(const char* kind, const char* name) {
  return Pactl(std::string("get-") + kind + "-mute " + name).find("yes") != std::string::npos;
}

std::string DefaultSource() {
  std::string name = Pactl("get-default-source");
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
  return name;
}

void SetVolume(const char* kind, const char* name, long raw) {
  Pactl(std::string("set-") + kind + "-volume " + name + " " + std::to_string(raw));
}

void SetMute(const char* kind, const char* name, bool mute) {
  Pactl(std::string("set-") + kind + "-mute " + name + (mute ? " 1" : " 0"));
}

class PulseServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PulseServerAnswers()) GTEST_SKIP() << "no PulseAudio server answers (the test command starts one)";
    if (RawVolume("sink", kSink) < 0 || RawVolume("source", kSource) < 0) {
      GTEST_SKIP() << "the server has no " << kSink << " sink and " << kSource << " source";
    }
    saved_ = {DefaultSource(),          RawVolume("sink", kSink),        Muted("sink", kSink),
              RawVolume("source", kSource), Muted("source", kSource), RawVolume("source", kMonitor),
              Muted("source", kMonitor)};
    SavedMasterLevel = SavedWaveLevel = -1;
    SetSystemEndpoints(nullptr);
    SetSystemMixers(nullptr);
  }

  void TearDown() override {
    SetAudioSystemVersionOverride(std::nullopt);
    SetSystemMixers(nullptr);
    if (saved_.DefaultSource.empty()) return;
    Pactl("set-default-source " + saved_.DefaultSource);
    SetVolume("sink", kSink, saved_.Speaker);
    SetMute("sink", kSink, saved_.SpeakerMuted);
    SetVolume("source", kSource, saved_.Microphone);
    SetMute("source", kSource, saved_.MicrophoneMuted);
    SetVolume("source", kMonitor, saved_.Monitor);
    SetMute("source", kMonitor, saved_.MonitorMuted);
  }

  struct ServerState {
    std::string DefaultSource;
    long Speaker = 0;
    bool SpeakerMuted = false;
    long Microphone = 0;
    bool MicrophoneMuted = false;
    long Monitor = 0;
    bool MonitorMuted = false;
  } saved_;
};

TEST_F(PulseServerTest, EndpointsCarryTheNamesTheWordListsLookFor) {
  PulseEndpointSystem endpoints;
  auto render = endpoints.ActiveEndpoints(eRender);
  auto capture = endpoints.ActiveEndpoints(eCapture);
  ASSERT_TRUE(render && capture);
  auto names = [](const std::vector<AudioEndpoint>& list) {
    std::vector<std::string> result;
    for (const AudioEndpoint& endpoint : list) result.push_back(endpoint.FriendlyName);
    return result;
  };
  EXPECT_THAT(names(*render), ::testing::Contains("Speaker"));
  EXPECT_THAT(names(*capture), ::testing::Contains("Microphone"));
  EXPECT_THAT(names(*capture), ::testing::Contains("Stereo Mix (Speaker)"));
}

TEST_F(PulseServerTest, TheMicrophoneChoiceMakesTheMicrophoneTheDefaultAtFullVolume) {
  SetAudioSystemVersionOverride(6);
  Pactl(std::string("set-default-source ") + kMonitor);
  SetVolume("sink", kSink, RawOfPercent(50));
  SetVolume("source", kSource, RawOfPercent(30));
  SetMute("source", kSource, true);

  SelectMicrophoneSource();
  EXPECT_EQ(DefaultSource(), kSource);
  EXPECT_EQ(RawVolume("source", kSource), RawOfPercent(100));
  EXPECT_FALSE(Muted("source", kSource));
  EXPECT_EQ(RawVolume("sink", kSink), 0);
}

TEST_F(PulseServerTest, ThePlaybackChoiceRecordsTheMonitorAndRaisesAQuietSpeaker) {
  SetAudioSystemVersionOverride(6);
  const std::pair<double, double> rows[] = {{40, 80}, {59, 80}, {60, 60}, {75, 75}};
  for (const auto& [before, after] : rows) {
    SCOPED_TRACE(before);
    Pactl(std::string("set-default-source ") + kSource);
    SetVolume("sink", kSink, RawOfPercent(before));
    SetMute("sink", kSink, true);
    SetVolume("source", kMonitor, RawOfPercent(20));

    SelectPlaybackSource();
    EXPECT_EQ(DefaultSource(), kMonitor);
    EXPECT_EQ(RawVolume("sink", kSink), RawOfPercent(after));
    EXPECT_FALSE(Muted("sink", kSink));
    EXPECT_EQ(RawVolume("source", kMonitor), RawOfPercent(100));
    EXPECT_EQ(RawVolume("source", kSource), 0);
  }
}

TEST_F(PulseServerTest, RestoreWritesTheSavedPercentBackAndUnmutes) {
  SetAudioSystemVersionOverride(6);
  SetVolume("sink", kSink, RawOfPercent(45));
  SaveRecordingLevels();
  EXPECT_EQ(SavedMasterLevel, 45);
  SelectMicrophoneSource();
  SetMute("sink", kSink, true);
  ASSERT_EQ(RawVolume("sink", kSink), 0);

  RestoreRecordingSource();
  EXPECT_EQ(RawVolume("sink", kSink), RawOfPercent(45));
  EXPECT_FALSE(Muted("sink", kSink));
}

TEST_F(PulseServerTest, BothWaysOfSettingTheDefaultWork) {
  PulseEndpointSystem endpoints;
  for (DefaultEndpointForm form : {DefaultEndpointForm::Primary, DefaultEndpointForm::Fallback}) {
    Pactl(std::string("set-default-source ") + kSource);
    EXPECT_TRUE(endpoints.SetDefaultCaptureEndpoint(std::string("source:") + kMonitor, form));
    EXPECT_EQ(DefaultSource(), kMonitor);
  }
  EXPECT_FALSE(endpoints.SetDefaultCaptureEndpoint("source:no_such_source", DefaultEndpointForm::Primary));
  EXPECT_FALSE(endpoints.SetDefaultCaptureEndpoint(std::string("sink:") + kSink, DefaultEndpointForm::Fallback));
}

TEST_F(PulseServerTest, TheAlsaPulseMixerShowsMasterAndCaptureOnTheirDestinations) {
  Pactl(std::string("set-default-source ") + kSource);
  AlsaMixerSystem mixers({"pulse"});
  ASSERT_EQ(mixers.DeviceCount(), 1);
  auto mixer = mixers.Open(0);
  ASSERT_TRUE(mixer) << "the ALSA pulse plugin (libasound2-plugins) cannot open the server";
  auto speakers = mixer->LineByComponentType(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  auto waveIn = mixer->LineByComponentType(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  ASSERT_TRUE(speakers && waveIn);
  auto captureVolume = mixer->LineControlByType(waveIn->LineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
  auto captureMute = mixer->LineControlByType(waveIn->LineID, MIXERCONTROL_CONTROLTYPE_MUTE);
  ASSERT_TRUE(captureVolume && captureMute);

  EXPECT_TRUE(mixer->SetControlValues(captureVolume->ControlID, {32768}));
  EXPECT_TRUE(mixer->SetControlValues(captureMute->ControlID, {1}));
  EXPECT_NEAR(RawVolume("source", kSource), 32768, 1);
  EXPECT_TRUE(Muted("source", kSource));
  EXPECT_EQ(mixer->ControlValues(captureMute->ControlID), std::vector<uint32_t>{1});
}

TEST_F(PulseServerTest, TheMixerPathDrivesMasterThroughTheAlsaPulseMixer) {
  SetSystemMixers(std::make_shared<AlsaMixerSystem>(std::vector<std::string>{"pulse"}));
  SetAudioSystemVersionOverride(5);
  SetVolume("sink", kSink, RawOfPercent(30));
  SaveRecordingLevels();
  EXPECT_NEAR(SavedMasterLevel, 0.30 * 65535, 2);
  EXPECT_EQ(SavedWaveLevel, -1);  // the pulse mixer has no wave-output line

  SetMute("sink", kSink, true);
  SelectPlaybackSource();
  EXPECT_NEAR(RawVolume("sink", kSink), 45874.0 / 65535 * 65536, 1);
  EXPECT_FALSE(Muted("sink", kSink));

  SetVolume("sink", kSink, RawOfPercent(90));
  RestoreRecordingSource();
  EXPECT_NEAR(RawVolume("sink", kSink), RawOfPercent(30), 2);
}

}  // namespace
