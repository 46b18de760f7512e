// The mixer path over an in-memory sound card: the end state each choice leaves, the
// thresholds, the name recognition and the save/restore pair.
#include <gtest/gtest.h>

#include "audio/mixer_control.h"
#include "audio/recording_source.h"
#include "audio/saved_levels.h"
#include "memory_mixer_fixture.h"
#include "tests/simulated_platform.h"

namespace {

class MixerPathTest : public ::testing::Test {
 protected:
  SavedLevels levels;  // what a save keeps for the restore
  ScopedSimulatedPlatform platform;
  void SetUp() override {
    levels = SavedLevels{};
    // Every test in this class runs under version 5, while the pulse tests that drive endpoints
    // set 6.
    platform.SetAudioSystemVersion(5);
    UseCard(std::make_unique<MemorySoundCard>());
  }

  void UseCard(std::unique_ptr<MemorySoundCard> newCard) {
    card = std::move(newCard);
    // Pointing the platform at this card's Mixers is what makes the operation under test act on it
    // rather than on the previous card.
    platform.UseMixers(card->Mixers);
    // Everything low, muted and pointing elsewhere, so each change a choice makes shows.
    card->Set(card->MasterVolume, 1000);
    card->Set(card->MasterMute, 1);
    card->Set(card->WaveVolume, 1000);
    card->Set(card->WaveMute, 1);
    card->Set(card->MicPlaybackVolume, 20000);
    card->Set(card->MicPlaybackMute, 1);
    // The vector is sized from the selector's own item count, so it fits two-item cards as well as
    // four, and only the last item is left on. With the default items that is Line In, which no
    // choice row selects, giving {0, 0, 0, 1}.
    std::vector<uint32_t> selection(card->Mixers->Values(card->Device, card->Selector).size(), 0);
    selection.back() = 1;
    card->Mixers->SetValues(card->Device, card->Selector, selection);
    // The mono mix capture keeps this 5000 in every choice row, which shows that no choice touches
    // it.
    for (uint32_t capture : card->CaptureVolumes) card->Set(capture, 5000);
    // Boosts start on, so the both row's 0 shows that the switch was turned off.
    for (uint32_t boost : card->Boosts) card->Set(boost, 1);
  }

  std::vector<uint32_t> Selection() const { return card->Mixers->Values(card->Device, card->Selector); }

  std::unique_ptr<MemorySoundCard> card;
};

struct MixerChoiceRow {
  const char* Name;
  void (*Choice)();
  std::vector<uint32_t> Selection;  // items: microphone, stereo mix, mono mix, line in
  uint32_t MicCapture, StereoCapture, MonoCapture;
  uint32_t MicPlayback, MicPlaybackMute;
  uint32_t Wave, WaveMute, Master, MasterMute;
  uint32_t Boost;
};

TEST_F(MixerPathTest, EachChoiceLeavesTheTabledEndState) {
  // Worked from the seeding: master and wave start at 1000, below half scale. The playback and
  // both rows therefore expect 45874, about 70 % of 65535, and unmuted, while the microphone row
  // leaves them at 1000 and muted. Only the both row turns the boost off and leaves microphone
  // playback unmuted at 32768.
  const MixerChoiceRow rows[] = {
      {"microphone", SelectMicrophoneSource, {1, 0, 0, 0}, 65535, 0, 5000, 0, 0, 0, 1, 1000, 1, 1},
      {"playback", SelectPlaybackSource, {0, 1, 0, 0}, 0, 65535, 5000, 0, 1, 45874, 0, 45874, 0, 1},
      {"both", SelectMicrophoneAndPlaybackSource, {0, 1, 0, 0}, 65535, 65535, 5000, 32768, 0, 45874, 0, 45874, 0, 0},
  };
  for (const MixerChoiceRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // A fresh card for each row keeps one choice's writes from carrying into the next.
    UseCard(std::make_unique<MemorySoundCard>());
    row.Choice();
    EXPECT_EQ(Selection(), row.Selection);
    EXPECT_EQ(card->Value(card->CaptureVolumes[0]), row.MicCapture);
    EXPECT_EQ(card->Value(card->CaptureVolumes[1]), row.StereoCapture);
    EXPECT_EQ(card->Value(card->CaptureVolumes[2]), row.MonoCapture);
    EXPECT_EQ(card->Value(card->MicPlaybackVolume), row.MicPlayback);
    EXPECT_EQ(card->Value(card->MicPlaybackMute), row.MicPlaybackMute);
    EXPECT_EQ(card->Value(card->WaveVolume), row.Wave);
    EXPECT_EQ(card->Value(card->WaveMute), row.WaveMute);
    EXPECT_EQ(card->Value(card->MasterVolume), row.Master);
    EXPECT_EQ(card->Value(card->MasterMute), row.MasterMute);
    EXPECT_EQ(card->Value(card->Boosts[0]), row.Boost);
  }
}

// With no stereo mix item, the playback choice selects the mono mix (item 1) and raises its
// capture to 65535. The microphone choice then selects item 0 and drops the mono capture to 0.
TEST_F(MixerPathTest, WithoutAStereoMixTheMonoMixIsRecorded) {
  SoundCardOptions options;
  options.SelectorItems = {"Microphone", "Mono Mix"};
  options.CaptureLines = {"Microphone", "Mono Mix"};
  UseCard(std::make_unique<MemorySoundCard>(options));
  SelectPlaybackSource();
  EXPECT_EQ(Selection(), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(card->Value(card->CaptureVolumes[1]), 65535u);

  SelectMicrophoneSource();
  EXPECT_EQ(Selection(), (std::vector<uint32_t>{1, 0}));
  EXPECT_EQ(card->Value(card->CaptureVolumes[1]), 0u);
}

TEST_F(MixerPathTest, AFailedStereoMixSelectionFallsBackToTheMonoMix) {
  card->Mixers->FailWrites(card->Device, card->Selector);
  SelectPlaybackSource();  // both selector writes fail; the other steps still run
  // The seeded selection is untouched and the write count is zero, so neither attempt took effect,
  // yet the stereo capture and master volume still change.
  EXPECT_EQ(Selection(), (std::vector<uint32_t>{0, 0, 0, 1}));
  EXPECT_EQ(card->Mixers->WriteCount(card->Device, card->Selector), 0);
  EXPECT_EQ(card->Value(card->CaptureVolumes[1]), 65535u);
  EXPECT_EQ(card->Value(card->MasterVolume), 45874u);
}

TEST_F(MixerPathTest, MasterAndWaveAreRaisedOnlyBelowHalfScale) {
  struct Row {
    const char* Name;
    uint32_t Before;
    bool ReadFails;
    uint32_t After;
  };
  // Half scale is 32768: 32767 is raised to 45874, 32768 and above are kept, and a volume that
  // cannot be read is raised as if it were low.
  const Row rows[] = {
      {"just below half", 32767, false, 45874},
      {"half rounded up", 32768, false, 32768},
      {"full", 65535, false, 65535},
      {"unreadable", 100, true, 45874},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    UseCard(std::make_unique<MemorySoundCard>());
    card->Set(card->MasterVolume, row.Before);
    card->Set(card->WaveVolume, row.Before);
    if (row.ReadFails) {
      card->Mixers->FailReads(card->Device, card->MasterVolume);
      card->Mixers->FailReads(card->Device, card->WaveVolume);
    }
    SelectMicrophoneAndPlaybackSource();
    EXPECT_EQ(card->Value(card->MasterVolume), row.After);
    EXPECT_EQ(card->Value(card->WaveVolume), row.After);
  }
}

// The rows show that surrounding spaces, tabs and line ends do not stop a match and that Chinese
// names are recognised. A bare Mic is not a microphone, a mono mix is not a stereo mix, and kinds
// 9 and 0 match nothing.
TEST(SourceNameMatchesTest, RecognisesSourcesByTheWordsTheyContain) {
  struct Row {
    int Kind;
    const char* Name;
    bool Matches;
  };
  const Row rows[] = {
      {kSourceStereoMix, "WAVE混合输出", true},
      {kSourceStereoMix, "  stereo mix  ", true},
      {kSourceStereoMix, "\tStereoOut\r\n", true},
      {kSourceStereoMix, "Mono Mix", false},
      {kSourceMonoMix, "单声道混音", true},
      {kSourceMicrophone, "Mic", false},
      {kSourceMicrophone, "Front Microphone", true},
      {kSourceMicrophone, "麦克风", true},
      {2, "cd player", true},
      {7, "Line In", true},
      {8, "telephone", true},
      {9, "Microphone", false},
      {0, "Microphone", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SourceNameMatches(row.Kind, row.Name), row.Matches) << row.Kind << " '" << row.Name << "'";
  }
}

TEST(ComponentTypesForKindTest, LineInMutesBothItsSourceAndDestinationTypes) {
  EXPECT_EQ(ComponentTypesForKind(7),
            (std::array<uint32_t, 2>{MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_COMPONENTTYPE_DST_LINE}));
  EXPECT_EQ(ComponentTypesForKind(1)[0], MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  // Unknown kinds on either side, including 0 and negatives, give an undefined type rather than
  // failing.
  for (int kind : {10, 0, 13, -1}) {
    EXPECT_EQ(ComponentTypesForKind(kind)[0], MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED) << kind;
  }
}

TEST_F(MixerPathTest, EveryMatchingCaptureLineIsSetAndOneSuccessIsEnough) {
  SoundCardOptions options;
  options.CaptureLines = {"Microphone", "Stereo Mix", "Rear Microphone"};
  UseCard(std::make_unique<MemorySoundCard>(options));
  // Rear Microphone also matches the microphone kind, so it and the first line both get 40000
  // while the stereo mix keeps its seeded 5000.
  EXPECT_TRUE(SetRecordingVolume(kSourceMicrophone, 40000));
  EXPECT_EQ(card->Value(card->CaptureVolumes[0]), 40000u);
  EXPECT_EQ(card->Value(card->CaptureVolumes[2]), 40000u);
  EXPECT_EQ(card->Value(card->CaptureVolumes[1]), 5000u);

  // With one matching line's write failing, the call still succeeds through the other; it returns
  // false only once both fail.
  card->Mixers->FailWrites(card->Device, card->CaptureVolumes[0]);
  EXPECT_TRUE(SetRecordingVolume(kSourceMicrophone, 100));
  EXPECT_EQ(card->Value(card->CaptureVolumes[2]), 100u);
  card->Mixers->FailWrites(card->Device, card->CaptureVolumes[2]);
  EXPECT_FALSE(SetRecordingVolume(kSourceMicrophone, 200));
}

TEST_F(MixerPathTest, BoostSwitchesAreFoundByTheirExactNames) {
  SoundCardOptions options;
  // Only the first three names are switched off below, so matching is exact: the lower-case
  // spelling and Mic Boost keep their seeded 1, while the Chinese name counts as a boost name.
  options.BoostNames = {"Microphone Boost", "麦克风加强 (前)", "MicrophoneBoost", "microphone boost", "Mic Boost"};
  UseCard(std::make_unique<MemorySoundCard>(options));
  EXPECT_TRUE(SetMicrophoneBoostSwitch(false));
  const std::vector<uint32_t> expected{0, 0, 0, 1, 1};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(card->Value(card->Boosts[i]), expected[i]) << options.BoostNames[i];
  }

  // The designated initializer replaces only BoostNames; with no exact boost name on the card the
  // call returns false.
  UseCard(std::make_unique<MemorySoundCard>(SoundCardOptions{.BoostNames = {"Mic Boost"}}));
  EXPECT_FALSE(SetMicrophoneBoostSwitch(true));
}

TEST_F(MixerPathTest, RestoreWritesTheSavedLevelsBackEachTimeAndUnmutes) {
  card->Set(card->MasterVolume, 50000);
  card->Set(card->WaveVolume, 30000);
  SaveRecordingLevels(levels);
  EXPECT_EQ(levels.MasterLevel, 50000);
  EXPECT_EQ(levels.WaveLevel, 30000);

  SelectMicrophoneSource();
  // Lowering master after the choice makes the restore's write visible. The seeded mutes are 1, so
  // the 0s show that the restore also unmuted.
  card->Set(card->MasterVolume, 1);
  RestoreRecordingSource(levels);
  EXPECT_EQ(card->Value(card->MasterVolume), 50000u);
  EXPECT_EQ(card->Value(card->WaveVolume), 30000u);
  EXPECT_EQ(card->Value(card->MasterMute), 0u);
  EXPECT_EQ(card->Value(card->WaveMute), 0u);

  // A second restore from the same save sets master back again.
  card->Set(card->MasterVolume, 2);
  RestoreRecordingSource(levels);
  EXPECT_EQ(card->Value(card->MasterVolume), 50000u);
  EXPECT_EQ(levels.MasterLevel, 50000);  // a restore leaves the saved levels as they are

  // A later save replaces the earlier one, so the restore now writes 7000.
  card->Set(card->MasterVolume, 7000);
  SaveRecordingLevels(levels);
  RestoreRecordingSource(levels);
  EXPECT_EQ(card->Value(card->MasterVolume), 7000u);
}

// A default SavedLevels holds no save, so no volume write happens, yet both seeded mutes are still
// cleared.
TEST_F(MixerPathTest, RestoreWithoutASaveOnlyUnmutes) {
  RestoreRecordingSource(levels);
  EXPECT_EQ(card->Mixers->WriteCount(card->Device, card->MasterVolume), 0);
  EXPECT_EQ(card->Mixers->WriteCount(card->Device, card->WaveVolume), 0);
  EXPECT_EQ(card->Value(card->MasterMute), 0u);
  EXPECT_EQ(card->Value(card->WaveMute), 0u);
}

TEST_F(MixerPathTest, WithoutAnyMixerNothingHappensAndNothingIsSaved) {
  // Presetting 123 shows that a save with no mixer overwrites the levels with -1 rather than
  // leaving them.
  levels.MasterLevel = levels.WaveLevel = 123;
  platform.UseMixers(std::make_shared<MemoryMixerSystem>());
  SaveRecordingLevels(levels);
  EXPECT_EQ(levels.MasterLevel, -1);
  EXPECT_EQ(levels.WaveLevel, -1);
  // The choices and the restore only have to run through here; nothing is asserted about their
  // effect.
  for (auto operation : {SelectMicrophoneSource, SelectPlaybackSource, SelectMicrophoneAndPlaybackSource}) {
    operation();
  }
  RestoreRecordingSource(levels);
  EXPECT_EQ(FindMixerWithDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN), -1);
}

TEST_F(MixerPathTest, MixersThatCannotBeOpenedArePassedOver) {
  // Devices 0 and 1 fail to open, so the search must pass over them and find the card at 2, and
  // the playback choice then acts on that card.
  UseCard(std::make_unique<MemorySoundCard>(SoundCardOptions{.UnopenableMixersBefore = 2}));
  EXPECT_EQ(card->Device, 2);
  EXPECT_EQ(FindMixerWithDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN), 2);
  SelectPlaybackSource();
  EXPECT_EQ(Selection(), (std::vector<uint32_t>{0, 1, 0, 0}));
  EXPECT_EQ(card->Value(card->MasterVolume), 45874u);
}

}  // namespace
