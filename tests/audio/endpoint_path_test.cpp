// The endpoint path over in-memory endpoints with topology trees: the end state each choice
// leaves, the thresholds, name recognition, topology search and the debug switch.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "audio/endpoint_control.h"
#include "audio/microphone_choice.h"
#include "audio/recorded_source.h"
#include "audio/recording_source.h"
#include "audio/saved_levels.h"
#include "platform/sim/memory_endpoints.h"
#include "tests/simulated_platform.h"

namespace {

constexpr char kSpeaker[] = "扬声器 (Realtek High Definition Audio)";
constexpr char kMicrophone[] = "麦克风 (Realtek High Definition Audio)";
constexpr char kStereoMix[] = "Stereo Mix (Realtek High Definition Audio)";

// Options for Build: the speaker's name, the name given to the boost part in each microphone
// topology, and whether a second microphone is added after the first.
struct SystemOptions {
  const char* SpeakerName = kSpeaker;
  const char* BoostPartName = "麦克风加强";
  bool SecondMicrophone = false;
};

class EndpointPathTest : public ::testing::Test {
 protected:
  SavedLevels levels;  // what a save keeps for the restore
  ScopedSimulatedPlatform platform;
  // Version 6 is set before Build so the endpoint path is used; the tests that set 5 expect
  // nothing to be read from endpoints.
  void SetUp() override {
    levels = SavedLevels{};
    platform.SetAudioSystemVersion(6);
    Build({});
  }

  // Endpoints in an order that puts a decoy ahead of each real one.
  void Build(const SystemOptions& options) {
    // A fresh system on every call, so rows run in a loop start from the same state: speaker 0.3
    // and muted, stereo mix 0.2, microphone 0.5 and muted.
    system = std::make_shared<MemoryEndpointSystem>();
    boosts.clear();
    system->Add(eRender, "Realtek Digital Output");
    MemoryEndpoint& speaker = system->Add(eRender, options.SpeakerName);
    speaker.Scalar = 0.3f;
    speaker.Muted = true;
    // Speaker topology: connector, then Volume, then the mute part, then SUM. Under SUM are a CD
    // volume and the monitor part, whose range is -34.5 to 12 dB in 1.5 dB steps, at 1.0 dB.
    speaker.Connected = std::make_shared<MemoryTopologyPart>("Speaker connector");
    auto volume = speaker.Connected->Add("Volume");
    volume->VolumeLevel = true;
    pathMute = volume->Add("静音");
    pathMute->MuteSwitch = true;
    auto sum = pathMute->Add("SUM");
    sum->Add("CD 音量")->VolumeLevel = true;
    monitor = sum->Add("麦克风");
    monitor->VolumeLevel = true;
    monitor->MinimumDb = -34.5f;
    monitor->MaximumDb = 12.0f;
    monitor->StepDb = 1.5f;
    monitor->LevelDb = 1.0f;

    system->Add(eCapture, kStereoMix).Scalar = 0.2f;
    AddMicrophone(kMicrophone, options.BoostPartName);
    if (options.SecondMicrophone) AddMicrophone("Microphone (USB Camera)", "麦克风加强");
    // "none" matches no endpoint id, so a test can tell whether a choice set the default at all.
    system->DefaultCapture = "none";
    platform.UseEndpoints(system);
  }

  // Each microphone gets its own chain: connector, then Input select, then a boost part with a 30
  // dB maximum, 10 dB steps and a level of 20 dB. boosts keeps them in creation order, so
  // boosts.front() belongs to the first microphone.
  void AddMicrophone(const char* name, const char* boostName) {
    MemoryEndpoint& microphone = system->Add(eCapture, name);
    microphone.Scalar = 0.5f;
    microphone.Muted = true;
    microphone.Connected = std::make_shared<MemoryTopologyPart>("Microphone connector");
    auto boost = microphone.Connected->Add("Input select")->Add(boostName);
    boost->VolumeLevel = true;
    boost->MaximumDb = 30.0f;
    boost->StepDb = 10.0f;
    boost->LevelDb = 20.0f;
    boosts.push_back(boost);
  }

  // Find's result is dereferenced without a check, so the name must exist.
  MemoryEndpoint& Endpoint(const char* name) { return *system->Find(name); }

  std::shared_ptr<MemoryEndpointSystem> system;
  std::shared_ptr<MemoryTopologyPart> monitor, pathMute;
  std::vector<std::shared_ptr<MemoryTopologyPart>> boosts;
};

struct EndpointChoiceRow {
  const char* Name;
  void (*Choice)();
  const char* Default;
  float Microphone;
  bool MicrophoneMuted;
  float StereoMix, Speaker;
  bool SpeakerMuted;
  float MonitorDb, BoostDb;
  bool PathMuted;
};

// Microphone row: the microphone becomes default, full and unmuted, the speaker goes to 0 and
// muted, and the monitor to its -34.5 minimum. Playback row: stereo mix becomes default and full,
// the microphone 0 and muted, the speaker rises from 0.3 to 0.8 and is unmuted, and the monitor
// goes to its 12 maximum.
TEST_F(EndpointPathTest, EachChoiceLeavesTheTabledEndState) {
  const EndpointChoiceRow rows[] = {
      {"microphone", SelectMicrophoneSource, kMicrophone, 1.0f, false, 0.2f, 0.0f, true, -34.5f, 20.0f, true},
      {"playback", SelectPlaybackSource, kStereoMix, 0.0f, true, 1.0f, 0.8f, false, 12.0f, 20.0f, true},
      // Both are mixed by the recording: the microphone is the default input and is not played
      // into the speakers (the monitor part keeps its level).
      {"both", SelectMicrophoneAndPlaybackSource, kMicrophone, 1.0f, false, 1.0f, 0.8f, false, 1.0f, 0.0f, false},
  };
  for (const EndpointChoiceRow& row : rows) {
    SCOPED_TRACE(row.Name);
    Build({});
    row.Choice();
    EXPECT_EQ(system->DefaultCapture, system->Find(row.Default)->Id);
    EXPECT_FLOAT_EQ(Endpoint(kMicrophone).Scalar, row.Microphone);
    EXPECT_EQ(Endpoint(kMicrophone).Muted, row.MicrophoneMuted);
    EXPECT_FLOAT_EQ(Endpoint(kStereoMix).Scalar, row.StereoMix);
    EXPECT_FLOAT_EQ(Endpoint(kSpeaker).Scalar, row.Speaker);
    EXPECT_EQ(Endpoint(kSpeaker).Muted, row.SpeakerMuted);
    EXPECT_NEAR(monitor->LevelDb, row.MonitorDb, 0.001);
    EXPECT_FLOAT_EQ(boosts.front()->LevelDb, row.BoostDb);
    EXPECT_EQ(pathMute->Muted, row.PathMuted);
  }
}

// The microphone picked in "录音设备" is the one the microphone choices select, turn up and
// unmute; one that is no longer there leaves the choice to the words of the names again.
TEST_F(EndpointPathTest, ThePickedMicrophoneIsTheOneTheChoicesSelect) {
  constexpr char kUsb[] = "Microphone (USB Camera)";
  Build({.SecondMicrophone = true});
  std::string usbName;
  // Finds the name ListMicrophones offers for the second microphone by matching its description.
  for (const MicrophoneOffer& offer : ListMicrophones()) {
    if (offer.Description == kUsb) usbName = offer.Name;
  }
  ASSERT_FALSE(usbName.empty());
  struct Row {
    const char* name;
    void (*choice)();
  };
  for (const Row& row : {Row{"microphone", SelectMicrophoneSource}, Row{"both", SelectMicrophoneAndPlaybackSource}}) {
    SCOPED_TRACE(row.name);
    // Rebuilding does not clear the pick, so the same name applies in every round.
    Build({.SecondMicrophone = true});
    ChooseMicrophone(usbName);
    row.choice();
    EXPECT_EQ(system->DefaultCapture, Endpoint(kUsb).Id);
    EXPECT_FLOAT_EQ(Endpoint(kUsb).Scalar, 1.0f);
    EXPECT_FALSE(Endpoint(kUsb).Muted);
    EXPECT_TRUE(Endpoint(kMicrophone).Muted);  // the other one is left alone
  }
  // A name no longer offered leaves the choice to name matching, which picks the first microphone.
  ChooseMicrophone("gone-since");
  Build({.SecondMicrophone = true});
  SelectMicrophoneSource();
  EXPECT_EQ(system->DefaultCapture, Endpoint(kMicrophone).Id);
  // Clears the pick so that later tests start without one.
  ChooseMicrophone({});
}

// What a recording hears, as the server tells it: its default input's name, mute and volume.
TEST_F(EndpointPathTest, TheRecordedInputIsReadWithItsMuteAndVolume) {
  struct Row {
    const char* name;
    bool muted;
    float scalar;
    bool expectMuted, expectZero;
  };
  // 0.01 (1 %) is not zero; only 0.0 counts as volume zero.
  const Row rows[] = {
      {"audible", false, 0.5f, false, false},
      {"muted", true, 0.5f, true, false},
      {"at 0 %", false, 0.0f, false, true},
      {"at 1 %", false, 0.01f, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Endpoint(kMicrophone).Muted = row.muted;
    Endpoint(kMicrophone).Scalar = row.scalar;
    system->DefaultCapture = Endpoint(kMicrophone).Id;
    const auto state = ReadRecordedSourceState();
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->Description, kMicrophone);
    EXPECT_EQ(state->Muted, row.expectMuted);
    EXPECT_EQ(state->VolumeZero, row.expectZero);
  }
  // With no default input nothing is read, and with version 5 nothing is read even though a
  // default is set.
  system->DefaultCapture = "none";
  EXPECT_FALSE(ReadRecordedSourceState().has_value());
  platform.SetAudioSystemVersion(5);  // no server: nothing to read
  system->DefaultCapture = Endpoint(kMicrophone).Id;
  EXPECT_FALSE(ReadRecordedSourceState().has_value());
}

// Without a sound server the capture cards are offered, and the picked one is recorded by its
// wave-in number.
TEST(MicrophoneChoiceTest, WithoutAServerTheCardsAreOfferedAndThePickedOneRecorded) {
  // With version 5, the catalog's audio entries are offered instead of endpoints. Of the three
  // entries, the first is not offered, which leaves two. The webcam sits at catalog index 2, and
  // that is the card index recorded, with no endpoint id. An unknown name resets the index to -1.
  ScopedSimulatedPlatform platform;
  platform.SetAudioSystemVersion(5);
  DeviceCatalog catalog;
  catalog.Audio = {{"Vexlo Test Microphone", "", true, ""},
                   {"HDA Intel PCH: ALC892 Analog", "plughw:CARD=PCH,DEV=0", false, ""},
                   {"USB Audio: Webcam", "plughw:CARD=Webcam,DEV=0", false, ""}};
  platform.SetDevices(catalog);
  const std::vector<MicrophoneOffer> offers = ListMicrophones();
  ASSERT_EQ(offers.size(), 2u);
  EXPECT_EQ(offers[1].Description, "USB Audio: Webcam");
  EXPECT_EQ(ChosenMicrophoneCardIndex(), -1);
  ChooseMicrophone(offers[1].Name);
  EXPECT_EQ(ChosenMicrophoneCardIndex(), 2);
  EXPECT_EQ(ChosenMicrophoneEndpointId(), std::string());
  ChooseMicrophone("plughw:CARD=Gone,DEV=0");
  EXPECT_EQ(ChosenMicrophoneCardIndex(), -1);
  ChooseMicrophone({});
}

// The speaker's 0.45 is saved as MasterLevel 45, and the microphone choice then sets it to 0.
// Restore brings back 0.45, the earlier mute state, the microphone's 0.5 and mute, and stereo mix
// as the default.
TEST_F(EndpointPathTest, RestorePutsVolumesMutesAndTheDefaultInputBackAsTheyWere) {
  Endpoint(kSpeaker).Scalar = 0.45f;
  system->DefaultCapture = Endpoint(kStereoMix).Id;
  SaveRecordingLevels(levels);
  EXPECT_EQ(levels.MasterLevel, 45);
  SelectMicrophoneSource();
  ASSERT_FLOAT_EQ(Endpoint(kSpeaker).Scalar, 0.0f);
  ASSERT_EQ(system->DefaultCapture, Endpoint(kMicrophone).Id);
  RestoreRecordingSource(levels);
  EXPECT_FLOAT_EQ(Endpoint(kSpeaker).Scalar, 0.45f);
  EXPECT_TRUE(Endpoint(kSpeaker).Muted);  // muted before, muted after
  EXPECT_FLOAT_EQ(Endpoint(kMicrophone).Scalar, 0.5f);
  EXPECT_TRUE(Endpoint(kMicrophone).Muted);
  EXPECT_EQ(system->DefaultCapture, Endpoint(kStereoMix).Id);
}

TEST_F(EndpointPathTest, WhereADefaultOutputIsMarkedItIsTheSpeakerAndItsMonitorTheStereoMix) {
  // An HDMI output comes first and has its own monitor; the headphones are the default output.
  MemoryEndpoint& hdmi = system->Add(eRender, "HDMI Speaker");
  // Each monitor names its render endpoint by id. With the headphones marked as default render,
  // they count as the speaker and their monitor as the stereo mix, although the name table does
  // not match "Headphones" as a speaker.
  MemoryEndpoint& headphones = system->Add(eRender, "Headphones (Built-in Audio)");
  system->Add(eCapture, "Stereo Mix (HDMI Speaker)").MonitorOf = hdmi.Id;
  const std::string headphonesId = headphones.Id;
  MemoryEndpoint& monitorOfHeadphones = system->Add(eCapture, "Monitor of Headphones");
  monitorOfHeadphones.MonitorOf = headphonesId;
  const std::string monitorId = monitorOfHeadphones.Id;
  system->DefaultRender = headphonesId;

  EXPECT_EQ(FindEndpoint(eRender, kEndpointSpeaker)->Id, headphonesId);
  EXPECT_EQ(FindEndpoint(eCapture, kEndpointStereoMix)->Id, monitorId);
  system->Find("Headphones (Built-in Audio)")->Scalar = 0.4f;
  SelectPlaybackSource();
  EXPECT_EQ(system->DefaultCapture, monitorId);
  // 0.4 is below 60 %, so it is raised to 0.8.
  EXPECT_FLOAT_EQ(system->Find("Headphones (Built-in Audio)")->Scalar, 0.8f);
  EXPECT_FLOAT_EQ(system->Find("Monitor of Headphones")->Scalar, 1.0f);
}

// With no saved level, the speaker keeps its 0.3 and only its mute is lifted.
TEST_F(EndpointPathTest, RestoreWithoutASaveOnlyUnmutes) {
  RestoreRecordingSource(levels);
  EXPECT_FLOAT_EQ(Endpoint(kSpeaker).Scalar, 0.3f);
  EXPECT_FALSE(Endpoint(kSpeaker).Muted);
}

// Compared after rounding to whole percent: 0.594 becomes 59, below 60, so it is raised to 0.8.
// 0.596 becomes 60 and stays. 0 is raised.
TEST_F(EndpointPathTest, TheSpeakerIsRaisedOnlyBelowSixtyWholePercent) {
  const std::pair<float, float> rows[] = {{0.594f, 0.8f}, {0.596f, 0.596f}, {0.6f, 0.6f}, {0.0f, 0.8f}};
  for (const auto& [before, after] : rows) {
    Endpoint(kSpeaker).Scalar = before;
    SelectPlaybackSource();
    EXPECT_FLOAT_EQ(Endpoint(kSpeaker).Scalar, after) << before;
  }
}

// Level = max + 20·log10(percent/100). So 70 % gives 12 + 20·log10(0.7) ≈ 12 − 3.098 = 8.902, and
// 50 % with a maximum of 0 gives −6.0206. Zero or a negative percent gives the minimum.
TEST(PercentToLevelTest, FollowsTheLogarithmDownFromTheMaximum) {
  EXPECT_NEAR(PercentToLevel(12.0f, -34.5f, 70), 8.902f, 0.001f);
  EXPECT_FLOAT_EQ(PercentToLevel(12.0f, -34.5f, 100), 12.0f);
  EXPECT_NEAR(PercentToLevel(0.0f, -34.5f, 50), -6.0206f, 0.001f);
  EXPECT_FLOAT_EQ(PercentToLevel(12.0f, -34.5f, 0), -34.5f);
  EXPECT_FLOAT_EQ(PercentToLevel(12.0f, -34.5f, -5), -34.5f);
}

// Matching is by whole words with case and surrounding spaces ignored: "Headphones" is no speaker,
// "Mic" is no microphone, and kind 3 matches nothing.
TEST(EndpointNameMatchesTest, RecognisesEndpointsByTheWordsInTheirNames) {
  struct Row {
    int Kind;
    const char* Name;
    bool Matches;
  };
  const Row rows[] = {
      {kEndpointSpeaker, "Speakers (USB Audio)", true},
      {kEndpointSpeaker, "喇叭/耳机 (Realtek)", true},
      {kEndpointSpeaker, "Headphones (USB Audio)", false},
      {kEndpointMicrophone, "  microphone array  ", true},
      {kEndpointMicrophone, "Mic in at front panel", false},
      {kEndpointStereoMix, "Stereo Mix (Speaker)", true},
      {kEndpointStereoMix, "立体声混音", true},
      {3, "Speakers", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(EndpointNameMatches(row.Kind, row.Name), row.Matches) << row.Kind << " '" << row.Name << "'";
  }
}

// Runs with the current folder in a fresh temporary folder, with or without the debug switch file.
class DebugSwitchFolder {
 public:
  // The folder name joins the gtest random seed and the test name. The process's current directory
  // is changed for the object's whole lifetime, and the switch file "qotest.txt" holding "1" is
  // written there.
  explicit DebugSwitchFolder(bool withSwitch) {
    folder_ = std::filesystem::temp_directory_path() /
              ("vexlo-audio-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    if (withSwitch) std::ofstream("qotest.txt") << "1";
  }
  // Restores the earlier directory before removing the folder, so the process is never left inside
  // a deleted directory.
  ~DebugSwitchFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }

 private:
  std::filesystem::path folder_, previous_;
};

// The boost part is found by its name in either script and in any case, then set to 0 with the
// message "ok-0". "Mic Boost" is not found, which reports "err" and keeps 20 dB. A failing set
// reports "no". Without the switch file, nothing is reported.
TEST_F(EndpointPathTest, TheBoostStepReportsThroughTheDebugSwitch) {
  struct Row {
    const char* PartName;
    bool SetFails;
    bool WithSwitch;
    std::vector<std::string> Messages;
    float BoostDb;
  };
  const Row rows[] = {
      {"麦克风加强", false, true, {"ok-0"}, 0.0f},
      {"MICROPHONE BOOST", false, true, {"ok-0"}, 0.0f},
      {"Mic Boost", false, true, {"err"}, 20.0f},
      {"麦克风加强", true, true, {"no"}, 20.0f},
      {"Mic Boost", false, false, {}, 20.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.PartName);
    Build({.BoostPartName = row.PartName});
    boosts.front()->SetLevelFails = row.SetFails;
    std::vector<std::string> messages;
    platform.SetDebugMessageSink([&messages](const std::string& text) { messages.push_back(text); });
    // Created after the sink and destroyed at the end of each iteration, so the switch file exists
    // only while this row's choice runs.
    DebugSwitchFolder folder(row.WithSwitch);
    SelectMicrophoneAndPlaybackSource();
    EXPECT_EQ(messages, row.Messages);
    EXPECT_FLOAT_EQ(boosts.front()->LevelDb, row.BoostDb);
  }
}

// Pumps are counted, and the boost level is read at the second pump. Exactly two pumps with 10 dB
// already set at the second show that the set happens between the first round of events and the
// second.
TEST_F(EndpointPathTest, TheBoostIsSetBetweenTwoRoundsOfWindowEvents) {
  int pumps = 0;
  float levelSeenAtSecondPump = -1;
  platform.SetMessagePump([&] {
    if (++pumps == 2) levelSeenAtSecondPump = boosts.front()->LevelDb;
  });
  EXPECT_TRUE(SetMicrophoneBoost(10.0f));
  EXPECT_EQ(pumps, 2);
  EXPECT_FLOAT_EQ(levelSeenAtSecondPump, 10.0f);
}

// With the range unreadable, the microphone choice writes 0 dB. The "both" choice then makes no
// write and leaves the monitor's 5 dB as it is.
TEST_F(EndpointPathTest, AnUnreadableMonitorRangeCountsAsZero) {
  monitor->RangeFails = true;
  SelectMicrophoneSource();
  EXPECT_FLOAT_EQ(monitor->LevelDb, 0.0f);

  monitor->LevelDb = 5.0f;
  const int writes = monitor->LevelWrites;
  SelectMicrophoneAndPlaybackSource();
  EXPECT_EQ(monitor->LevelWrites, writes);
  EXPECT_FLOAT_EQ(monitor->LevelDb, 5.0f);
}

// Both microphones match; the first in list order is chosen, and the second keeps 0.5 and its
// mute.
TEST_F(EndpointPathTest, OfTwoMicrophonesTheFirstIsChosen) {
  Build({.SecondMicrophone = true});
  SelectMicrophoneSource();
  EXPECT_EQ(system->DefaultCapture, Endpoint(kMicrophone).Id);
  EXPECT_FLOAT_EQ(Endpoint(kMicrophone).Scalar, 1.0f);
  EXPECT_FLOAT_EQ(Endpoint("Microphone (USB Camera)").Scalar, 0.5f);
  EXPECT_TRUE(Endpoint("Microphone (USB Camera)").Muted);
}

// FormsTried shows the primary form tried first, and the fallback tried only after the primary
// fails.
TEST_F(EndpointPathTest, TheFallbackFormSetsTheDefaultWhenThePrimaryFails) {
  system->PrimaryFormWorks = false;
  SelectMicrophoneSource();
  EXPECT_EQ(system->FormsTried,
            (std::vector<DefaultEndpointForm>{DefaultEndpointForm::Primary, DefaultEndpointForm::Fallback}));
  EXPECT_EQ(system->DefaultCapture, Endpoint(kMicrophone).Id);

  system->FormsTried.clear();
  system->PrimaryFormWorks = true;
  SelectPlaybackSource();
  EXPECT_EQ(system->FormsTried, std::vector<DefaultEndpointForm>{DefaultEndpointForm::Primary});
}

// Even when the default cannot be set, the volumes are still set: the microphone goes to full and
// the speaker to 0.
TEST_F(EndpointPathTest, WhenNoFormWorksTheDefaultStaysAndTheOtherStepsRun) {
  system->PrimaryFormWorks = system->FallbackFormWorks = false;
  SelectMicrophoneSource();
  EXPECT_EQ(system->DefaultCapture, "none");
  EXPECT_FLOAT_EQ(Endpoint(kMicrophone).Scalar, 1.0f);
  EXPECT_FLOAT_EQ(Endpoint(kSpeaker).Scalar, 0.0f);
}

TEST_F(EndpointPathTest, ASpeakerNamedOnlyForHeadphonesIsNotFound) {
  Build({.SpeakerName = "Headphones (USB Audio)"});
  levels.MasterLevel = 42;
  SaveRecordingLevels(levels);
  EXPECT_EQ(levels.MasterLevel, 42);
  SelectMicrophoneSource();
  RestoreRecordingSource(levels);
  MemoryEndpoint& headphones = Endpoint("Headphones (USB Audio)");
  EXPECT_FLOAT_EQ(headphones.Scalar, 0.3f);
  EXPECT_TRUE(headphones.Muted);
  EXPECT_FLOAT_EQ(monitor->LevelDb, 1.0f);  // its topology is not reached either
  EXPECT_FALSE(GetSpeakerVolume(true).has_value());
}

// An inactive microphone is skipped, so the default and its scalar stay. A failed listing makes
// save and select do nothing: MasterLevel stays 7 and stereo mix stays 0.2.
TEST_F(EndpointPathTest, InactiveEndpointsAndAFailedListingAreNotUsed) {
  Endpoint(kMicrophone).Active = false;
  SelectMicrophoneSource();
  EXPECT_EQ(system->DefaultCapture, "none");
  EXPECT_FLOAT_EQ(Endpoint(kMicrophone).Scalar, 0.5f);

  system->ListingFails = true;
  levels.MasterLevel = 7;
  SaveRecordingLevels(levels);
  SelectPlaybackSource();
  EXPECT_EQ(levels.MasterLevel, 7);
  EXPECT_FLOAT_EQ(Endpoint(kStereoMix).Scalar, 0.2f);
}

// The search is depth first with case ignored, so "target" under "a" is found before the shallower
// "TARGET". When "a" cannot report its name, its subtree is skipped and the shallow part is found.
// A name that is absent gives nullptr.
TEST_F(EndpointPathTest, TopologySearchIsDepthFirstAndStopsAtUnnamedParts) {
  auto root = std::make_shared<MemoryTopologyPart>("root");
  auto deep = root->Add("a")->Add("target");
  auto shallow = root->Add("TARGET");
  EXPECT_EQ(FindPartByName(eRender, root, "Target"), deep);
  root->Next.front()->NameFails = true;
  EXPECT_EQ(FindPartByName(eCapture, root, "target"), shallow);
  EXPECT_EQ(FindPartByName(eCapture, root, "missing"), nullptr);
}

}  // namespace
