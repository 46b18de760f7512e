// With no PulseAudio server at all (the address points at a socket nobody listens on) every
// operation gives up at once and changes nothing. The test's TIMEOUT bounds "at once".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "audio/endpoint_control.h"
#include "audio/recording_source.h"
#include "audio/saved_levels.h"
#include "platform/linux/alsa_mixer.h"
#include "platform/linux/machine_platform.h"
#include "platform/linux/pulse_connection.h"
#include "tests/simulated_platform.h"

namespace {

class NoServerTest : public ::testing::Test {
 protected:
  SavedLevels levels;  // what a save keeps for the restore
  void SetUp() override {
    if (const char* server = std::getenv("PULSE_SERVER")) previousServer_ = server;
    const auto dead = std::filesystem::temp_directory_path() / "vexlo-no-such-pulse-server" / "native";
    setenv("PULSE_SERVER", ("unix:" + dead.string()).c_str(), 1);
    levels = SavedLevels{};
    platform.UseEndpoints(MachinePlatform().Endpoints());
    platform.UseMixers(std::make_shared<AlsaMixerSystem>(std::vector<std::string>{"pulse"}));
  }
  void TearDown() override {
    if (previousServer_) {
      setenv("PULSE_SERVER", previousServer_->c_str(), 1);
    } else {
      unsetenv("PULSE_SERVER");
    }
  }

  ScopedSimulatedPlatform platform;
  std::optional<std::string> previousServer_;
};

TEST_F(NoServerTest, EveryOperationDoesNothing) {
  EXPECT_FALSE(PulseServerAnswers());
  EXPECT_NE(MachinePlatform().AudioSystemVersion(), 6);
  for (int version : {6, 5}) {
    SCOPED_TRACE(version);
    platform.SetAudioSystemVersion(version);
    SaveRecordingLevels(levels);
    SelectMicrophoneSource();
    SelectPlaybackSource();
    SelectMicrophoneAndPlaybackSource();
    RestoreRecordingSource(levels);
    EXPECT_EQ(levels.MasterLevel, -1);
    EXPECT_EQ(levels.WaveLevel, -1);
  }
  EXPECT_FALSE(FindEndpoint(eRender, kEndpointSpeaker).has_value());
  EXPECT_FALSE(Platform().Endpoints()->ActiveEndpoints(eCapture).has_value());
}

}  // namespace
