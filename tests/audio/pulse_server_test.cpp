// The real backends against the private PulseAudio server the test command starts, laid out like
// a desktop: an HDMI output first, the default output "vexlo_speaker" described "Headphones",
// and a sine source "vexlo_microphone" described "Microphone". The server's state is read with pactl, independently of the code under test,
// and put back after each test because other tests share the server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <vector>

#include "audio/recording_source.h"
#include "audio/saved_levels.h"
#include "audio/sound_journal.h"
#include "platform/linux/alsa_mixer.h"
#include "platform/linux/machine_platform.h"
#include "platform/linux/pulse_connection.h"
#include "platform/linux/pulse_endpoints.h"
#include "tests/simulated_platform.h"

namespace {

// These are the sink and source the test command's server is expected to provide; SetUp skips the
// tests when they are absent.
constexpr char kSink[] = "vexlo_speaker";
constexpr char kSource[] = "vexlo_microphone";
// PulseAudio names a sink's monitor source after the sink with .monitor appended, and recording it
// records what the speaker plays.
constexpr char kMonitor[] = "vexlo_speaker.monitor";

std::string Pactl(const std::string& arguments) {
  std::string output;
  // Stderr is merged into the captured text, so a failing pactl returns its error message, which
  // the parsers below reject. pclose closes the pipe on return.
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
  // The first colon after the Volume: label ends the first channel name. In the example above it
  // follows front-left, and strtol then reads 65536 from the text after it.
  const std::size_t channel = text.find(':', text.find("Volume:") + 7);
  // Any output that does not start with Volume:, such as an error message, gives -1, as do missing
  // digits after the colon.
  if (text.rfind("Volume:", 0) != 0 || channel == std::string::npos) return -1;
  char* end = nullptr;
  const long raw = std::strtol(text.c_str() + channel + 1, &end, 10);
  return end == text.c_str() + channel + 1 ? -1 : raw;
}

// Every channel's raw volume, in channel order.
std::vector<long> ChannelVolumes(const char* kind, const char* name) {
  const std::string text = Pactl(std::string("get-") + kind + "-volume " + name);
  std::vector<long> raw;
  // "...: 26214 /  40% / -23.88 dB,   front-right: 39322 /  60% / ..."
  for (std::size_t colon = text.find(": "); colon != std::string::npos; colon = text.find(": ", colon + 1)) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + colon + 2, &end, 10);
    if (end != text.c_str() + colon + 2 && std::string(end).rfind(" /", 0) == 0) raw.push_back(value);
  }
  return raw;
}

// Converts a percent to PulseAudio's 65536 scale, rounded: 50 gives 32768, 100 gives 65536 and 30
// gives 19661.
long RawOfPercent(double percent) { return std::lround(percent / 100.0 * 65536); }

bool Muted(const char* kind, const char* name) {
  // pactl prints Mute: yes or Mute: no, so any yes means muted.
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
  SavedLevels levels;  // what a save keeps for the restore
  void SetUp() override {
    if (!PulseServerAnswers()) GTEST_SKIP() << "no PulseAudio server answers (the test command starts one)";
    // TearDown puts the sink back channel by channel through at(0) and at(1), so exactly two
    // channels are required.
    if (ChannelVolumes("sink", kSink).size() != 2 || RawVolume("source", kSource) < 0) {
      GTEST_SKIP() << "the server has no " << kSink << " sink and " << kSource << " source";
    }
    // The snapshot is taken before any test changes the server, and TearDown writes it back.
    saved_ = {DefaultSource(),          ChannelVolumes("sink", kSink),   Muted("sink", kSink),
              RawVolume("source", kSource), Muted("source", kSource), RawVolume("source", kMonitor),
              Muted("source", kMonitor)};
    levels = SavedLevels{};
    // The server of the test command, seen as the program sees it.
    platform.UseMachineDevices();
    platform.UseEndpoints(MachinePlatform().Endpoints());
    platform.UseMixers(MachinePlatform().Mixers());
  }

  void TearDown() override {
    // A skipped SetUp leaves saved_ at its defaults, and the empty default source means there is
    // nothing to put back.
    if (saved_.DefaultSource.empty()) return;
    Pactl("set-default-source " + saved_.DefaultSource);
    // Setting both channels separately brings an uneven balance such as 40 % and 60 % back
    // exactly.
    Pactl(std::string("set-sink-volume ") + kSink + " " + std::to_string(saved_.Speaker.at(0)) + " " +
          std::to_string(saved_.Speaker.at(1)));
    SetMute("sink", kSink, saved_.SpeakerMuted);
    SetVolume("source", kSource, saved_.Microphone);
    SetMute("source", kSource, saved_.MicrophoneMuted);
    SetVolume("source", kMonitor, saved_.Monitor);
    SetMute("source", kMonitor, saved_.MonitorMuted);
  }

  struct ServerState {
    std::string DefaultSource;
    std::vector<long> Speaker;  // per channel
    bool SpeakerMuted = false;
    long Microphone = 0;
    bool MicrophoneMuted = false;
    long Monitor = 0;
    bool MonitorMuted = false;
  } saved_;
  ScopedSimulatedPlatform platform;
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
  EXPECT_THAT(names(*render), ::testing::Contains("Headphones"));
  EXPECT_THAT(names(*capture), ::testing::Contains("Microphone"));
  // The speaker's monitor is offered as a capture endpoint named after the speaker's description.
  EXPECT_THAT(names(*capture), ::testing::Contains("Stereo Mix (Headphones)"));
}

TEST_F(PulseServerTest, TheMicrophoneChoiceMakesTheMicrophoneTheDefaultAtFullVolume) {
  platform.SetAudioSystemVersion(6);
  Pactl(std::string("set-default-source ") + kMonitor);
  SetVolume("sink", kSink, RawOfPercent(50));
  SetVolume("source", kSource, RawOfPercent(30));
  SetMute("source", kSource, true);

  // The test starts with the monitor as default, a muted microphone at 30 % and the speaker at 50
  // %. The choice must leave the microphone as default, full and unmuted, with the speaker at 0.
  SelectMicrophoneSource();
  EXPECT_EQ(DefaultSource(), kSource);
  EXPECT_EQ(RawVolume("source", kSource), RawOfPercent(100));
  EXPECT_FALSE(Muted("source", kSource));
  EXPECT_EQ(RawVolume("sink", kSink), 0);
}

TEST_F(PulseServerTest, ThePlaybackChoiceRecordsTheMonitorAndRaisesAQuietSpeaker) {
  platform.SetAudioSystemVersion(6);
  // Each pair is the speaker percent before and after. Below 60 the speaker is raised to 80, and
  // at 60 or above it is kept, so 59 becomes 80 and 60 stays 60.
  const std::pair<double, double> rows[] = {{40, 80}, {59, 80}, {60, 60}, {75, 75}};
  for (const auto& [before, after] : rows) {
    SCOPED_TRACE(before);
    // Each row resets the default source, mutes the speaker and lowers the monitor to 20 %, so
    // every change the choice makes shows.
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
  platform.SetAudioSystemVersion(6);
  SetVolume("sink", kSink, RawOfPercent(45));
  SaveRecordingLevels(levels);
  // On version 6 the master level is saved as a percent, so it is 45 rather than a raw volume.
  EXPECT_EQ(levels.MasterLevel, 45);
  SelectMicrophoneSource();
  SetMute("sink", kSink, true);
  // The microphone choice leaves the speaker at 0, so the restore's write of 45 % is visible.
  ASSERT_EQ(RawVolume("sink", kSink), 0);

  RestoreRecordingSource(levels);
  EXPECT_EQ(RawVolume("sink", kSink), RawOfPercent(45));
  EXPECT_FALSE(Muted("sink", kSink));
}

TEST_F(PulseServerTest, BothWaysOfSettingTheDefaultWork) {
  PulseEndpointSystem endpoints;
  for (DefaultEndpointForm form : {DefaultEndpointForm::Primary, DefaultEndpointForm::Fallback}) {
    // Resetting the default to the microphone each time makes each form prove the change on its
    // own.
    Pactl(std::string("set-default-source ") + kSource);
    EXPECT_TRUE(endpoints.SetDefaultCaptureEndpoint(std::string("source:") + kMonitor, form));
    EXPECT_EQ(DefaultSource(), kMonitor);
  }
  // Both an unknown source and an ID naming a sink are refused.
  EXPECT_FALSE(endpoints.SetDefaultCaptureEndpoint("source:no_such_source", DefaultEndpointForm::Primary));
  EXPECT_FALSE(endpoints.SetDefaultCaptureEndpoint(std::string("sink:") + kSink, DefaultEndpointForm::Fallback));
}

TEST_F(PulseServerTest, TheAlsaPulseMixerShowsMasterAndCaptureOnTheirDestinations) {
  Pactl(std::string("set-default-source ") + kSource);
  AlsaMixerSystem mixers({"pulse"});
  // Only the pulse device given to the constructor is listed, so it is device 0.
  ASSERT_EQ(mixers.DeviceCount(), 1);
  auto mixer = mixers.Open(0);
  ASSERT_TRUE(mixer) << "the ALSA pulse plugin (libasound2-plugins) cannot open the server";
  auto speakers = mixer->LineByComponentType(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  auto waveIn = mixer->LineByComponentType(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  ASSERT_TRUE(speakers && waveIn);
  auto captureVolume = mixer->LineControlByType(waveIn->LineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
  auto captureMute = mixer->LineControlByType(waveIn->LineID, MIXERCONTROL_CONTROLTYPE_MUTE);
  ASSERT_TRUE(captureVolume && captureMute);

  // Values are on the mixer's 65535 scale; 32768 lands within 1 of the same raw value on
  // PulseAudio's 65536 scale.
  EXPECT_TRUE(mixer->SetControlValues(captureVolume->ControlID, {32768}));
  EXPECT_TRUE(mixer->SetControlValues(captureMute->ControlID, {1}));
  EXPECT_NEAR(RawVolume("source", kSource), 32768, 1);
  EXPECT_TRUE(Muted("source", kSource));
  EXPECT_EQ(mixer->ControlValues(captureMute->ControlID), std::vector<uint32_t>{1});
}

TEST_F(PulseServerTest, TheMixerPathDrivesMasterThroughTheAlsaPulseMixer) {
  platform.UseMixers(std::make_shared<AlsaMixerSystem>(std::vector<std::string>{"pulse"}));
  platform.SetAudioSystemVersion(5);
  SetVolume("sink", kSink, RawOfPercent(30));
  SaveRecordingLevels(levels);
  // With version 5 and the pulse ALSA mixer, levels are kept on the 65535 mixer scale, where 30 %
  // is about 19660.
  EXPECT_NEAR(levels.MasterLevel, 0.30 * 65535, 2);
  EXPECT_EQ(levels.WaveLevel, -1);  // the pulse mixer has no wave-output line

  SetMute("sink", kSink, true);
  SelectPlaybackSource();
  // The 45874 the playback choice writes on the 65535 scale is about 45874.7 on PulseAudio's 65536
  // scale.
  EXPECT_NEAR(RawVolume("sink", kSink), 45874.0 / 65535 * 65536, 1);
  EXPECT_FALSE(Muted("sink", kSink));

  SetVolume("sink", kSink, RawOfPercent(90));
  RestoreRecordingSource(levels);
  // The restore writes the saved mixer level back, which returns the speaker to 30 % within
  // rounding.
  EXPECT_NEAR(RawVolume("sink", kSink), RawOfPercent(30), 2);
}

// The headphones at 40 % left and 60 % right, muted; the microphone at 30 % and muted; the
// default input the HDMI output's monitor. A recording then changes all of it.
class DesktopStateTest : public PulseServerTest {
 protected:
  void SetUp() override {
    PulseServerTest::SetUp();
    if (IsSkipped()) return;
    platform.SetAudioSystemVersion(6);
    // Setting a percent per channel makes left and right differ, so a restore that set one value
    // for both would show.
    Pactl(std::string("set-sink-volume ") + kSink + " 40% 60%");
    SetMute("sink", kSink, true);
    SetVolume("source", kSource, RawOfPercent(30));
    SetMute("source", kSource, true);
    Pactl("set-default-source vexlo_hdmi.monitor");
    // The volumes are kept as the server stores them, so later comparisons are exact rather than
    // recomputed from percent.
    balance_ = ChannelVolumes("sink", kSink);
    ASSERT_EQ(balance_.size(), 2u);
    ASSERT_NEAR(balance_[1], RawOfPercent(60), 1);
  }

  void ExpectAsBefore() {
    EXPECT_EQ(ChannelVolumes("sink", kSink), balance_);
    EXPECT_TRUE(Muted("sink", kSink));
    EXPECT_EQ(RawVolume("source", kSource), RawOfPercent(30));
    EXPECT_TRUE(Muted("source", kSource));
    EXPECT_EQ(DefaultSource(), "vexlo_hdmi.monitor");
  }

  std::vector<long> balance_;  // 40 % and 60 % as the server keeps them
  // The process ID in the name keeps runs at the same time from sharing a journal file.
  const std::filesystem::path journal_ =
      std::filesystem::temp_directory_path() / ("vexlo-sound-journal-" + std::to_string(getpid()));
};

TEST_F(DesktopStateTest, EachChoiceIsPutBackExactlyBalanceMuteAndDefaultInput) {
  for (void (*choice)() : {SelectMicrophoneSource, SelectPlaybackSource, SelectMicrophoneAndPlaybackSource}) {
    SavedLevels before;
    SaveRecordingLevels(before);
    choice();
    // Each choice must move the default input, otherwise the restore would have nothing to show.
    ASSERT_NE(DefaultSource(), "vexlo_hdmi.monitor");
    EXPECT_TRUE(RestoreRecordingSource(before));
    ExpectAsBefore();
  }
}

TEST_F(DesktopStateTest, AJournalLeftByACrashIsRestoredAtTheNextStartAndRemoved) {
  SavedLevels before;
  SaveRecordingLevels(before);
  // The journal is written from the save before any change, so it holds the desktop state.
  ASSERT_TRUE(WriteSoundJournal(journal_.string(), before));
  SelectMicrophoneAndPlaybackSource();
  // The program ends here without restoring; the next start finds the journal.
  RestoreSoundLeftInJournal(journal_.string());
  ExpectAsBefore();
  // Once restored, the journal is removed, so it is not applied again at a later start.
  EXPECT_FALSE(std::filesystem::exists(journal_));
}

TEST_F(DesktopStateTest, WithTheServerGoneTheJournalStaysForTheNextTime) {
  SavedLevels before;
  SaveRecordingLevels(before);
  ASSERT_TRUE(WriteSoundJournal(journal_.string(), before));
  SelectPlaybackSource();
  {
    // The value is copied to a string first because setenv may invalidate the pointer getenv
    // returned; an empty string stands for unset.
    const std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/vexlo-no-server", 1);
    // With the server unreachable the restore cannot happen, and the journal must survive the
    // attempt.
    RestoreSoundLeftInJournal(journal_.string());
    // The variable is put back exactly, unset if it was unset, so the second call reaches the
    // server.
    server.empty() ? unsetenv("PULSE_SERVER") : setenv("PULSE_SERVER", server.c_str(), 1);
  }
  EXPECT_TRUE(std::filesystem::exists(journal_));
  RestoreSoundLeftInJournal(journal_.string());
  ExpectAsBefore();
  EXPECT_FALSE(std::filesystem::exists(journal_));
}

}  // namespace
