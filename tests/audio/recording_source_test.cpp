// The choice between the mixer path and the endpoint path, the microphone's wave-in number, and
// that no failure escapes an operation.
#include <gtest/gtest.h>

#include <stdexcept>

#include "audio/recording_source.h"
#include "audio/saved_levels.h"
#include "memory_mixer_fixture.h"
#include "platform/device_catalog.h"
#include "platform/sim/memory_endpoints.h"
#include "tests/simulated_platform.h"

namespace {

// Each test gets its own simulated platform for the test's lifetime, and SetUp resets the shared
// levels to a default SavedLevels.
class RecordingSourceTest : public ::testing::Test {
 protected:
  // Filled by SaveRecordingLevels and handed back to RestoreRecordingSource, so one object carries
  // state between the two calls.
  SavedLevels levels;  // what a save keeps for the restore
  void SetUp() override { levels = SavedLevels{}; }
  ScopedSimulatedPlatform platform;
};

// Versions -1, 4 and 5 read the sound card's master volume of 50000 through the mixers. Versions 6
// and 10 read the speaker endpoint instead, whose scalar 0.45 is expected to be saved as 45.
TEST_F(RecordingSourceTest, VersionsUpToFiveTakeTheMixerPathAndAboveFiveTheEndpointPath) {
  MemorySoundCard card;
  card.Set(card.MasterVolume, 50000);
  platform.UseMixers(card.Mixers);
  auto endpoints = std::make_shared<MemoryEndpointSystem>();
  endpoints->Add(eRender, "Speakers").Scalar = 0.45f;
  platform.UseEndpoints(endpoints);

  const std::pair<int, int> rows[] = {{-1, 50000}, {4, 50000}, {5, 50000}, {6, 45}, {10, 45}};
  for (const auto& [version, saved] : rows) {
    // Reset before each row so a row whose path saves nothing fails instead of passing on the
    // previous row's value.
    levels.MasterLevel = -1;
    platform.SetAudioSystemVersion(version);
    // Confirms the platform reports back the version just set before the save relies on it.
    EXPECT_EQ(Platform().AudioSystemVersion(), version);
    SaveRecordingLevels(levels);
    EXPECT_EQ(levels.MasterLevel, saved) << "version " << version;
  }
}

// Rows pin the matching rule. The all-caps "MICROPHONE ARRAY" still matches at 1, so case does not
// matter. "Mic" alone gives -1. The second row expects 0, so its first entry counts ahead of the
// later "Microphone". An empty listing gives -1.
TEST_F(RecordingSourceTest, FindMicrophoneIndexNamesTheFirstMicrophoneInTheListing) {
  struct Row {
    std::vector<std::string> Names;
    int Index;
  };
  const Row rows[] = {
      {{"Line In (Realtek)", "Microphone (USB Camera)"}, 1},
      {{"麦克风 (Realtek)", "Microphone (USB Camera)"}, 0},
      {{"Line In (Realtek)", "MICROPHONE ARRAY"}, 1},
      {{"Line In (Realtek)", "Mic (Realtek)"}, -1},
      {{}, -1},
  };
  for (const Row& row : rows) {
    DeviceCatalog catalog;
    // Only the device name varies; the other two fields are left empty and false in every row.
    for (const std::string& name : row.Names) catalog.Audio.push_back({name, "", false});
    platform.SetDevices(catalog);
    EXPECT_EQ(FindMicrophoneIndex(), row.Index) << ::testing::PrintToString(row.Names);
  }
}

// A mixer system that fails in the worst way: it throws.
class ThrowingMixers : public MixerSystem {
 public:
  // Both entry points throw, so every mixer-path operation fails at its first contact with the
  // mixers.
  int DeviceCount() override { throw std::runtime_error("mixer gone"); }
  std::unique_ptr<MixerDevice> Open(int) override { throw std::runtime_error("mixer gone"); }
};

class ThrowingEndpoints : public MemoryEndpointSystem {
 public:
  // Only the endpoint listing throws; everything else behaves as in MemoryEndpointSystem.
  std::optional<std::vector<AudioEndpoint>> ActiveEndpoints(EDataFlow) override {
    throw std::runtime_error("server gone");
  }
};

// Version 5 drives the mixer path and 6 the endpoint path. Both systems throw, so each of the five
// operations must catch the failure itself on either path.
TEST_F(RecordingSourceTest, NoFailureEscapesAnOperation) {
  platform.UseMixers(std::make_shared<ThrowingMixers>());
  platform.UseEndpoints(std::make_shared<ThrowingEndpoints>());
  for (int version : {5, 6}) {
    platform.SetAudioSystemVersion(version);
    EXPECT_NO_THROW(SaveRecordingLevels(levels));
    EXPECT_NO_THROW(SelectMicrophoneSource());
    EXPECT_NO_THROW(SelectPlaybackSource());
    EXPECT_NO_THROW(SelectMicrophoneAndPlaybackSource());
    // The restore is given whatever the failed save left in the levels, and must still not throw.
    EXPECT_NO_THROW(RestoreRecordingSource(levels));
  }
}

}  // namespace
