/*
 * Checks which devices Platform().Devices() lists, depending on the VEXLO_TEST_DEVICES variable
 * and on a scripted catalog. When the test camera or microphone is switched on, it takes index 0
 * of its list, and every entry after it must look like a real device of this machine. A
 * ScopedSimulatedPlatform with a script replaces the whole catalog for as long as it lives. The
 * variable is process-wide, so the fixture clears it after each test. The last test reads the
 * catalog on one thread while another thread keeps replacing the script.
 */
#include "platform/device_catalog.h"
#include "platform/platform_services.h"
#include "tests/simulated_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace {

class DeviceCatalogTest : public ::testing::Test {
 protected:
  // Clearing the variable keeps a value set here from switching test devices on for later tests in
  // the same process.
  void TearDown() override { unsetenv("VEXLO_TEST_DEVICES"); }
};

// What the machine itself offers (whatever this machine has): never test devices.
void ExpectOnlyRealDevices(const DeviceCatalog& catalog, size_t from) {
  // Starts at `from` so the leading test devices can be skipped; rfind(prefix, 0) == 0 is a
  // starts-with check, so "/dev/video0" passes and an empty path fails.
  for (size_t i = from; i < catalog.Video.size(); ++i) {
    EXPECT_FALSE(catalog.Video[i].IsTestDevice);
    EXPECT_EQ(catalog.Video[i].NodePath.rfind("/dev/video", 0), 0u) << catalog.Video[i].NodePath;
  }
  for (size_t i = from; i < catalog.Audio.size(); ++i) {
    EXPECT_FALSE(catalog.Audio[i].IsTestDevice);
    // A card's own device, or a sound server's source when a server answers.
    const std::string& pcm = catalog.Audio[i].AlsaName;
    EXPECT_TRUE(pcm.rfind("plughw:CARD=", 0) == 0 || pcm.rfind("pulse:DEVICE=", 0) == 0) << pcm;
  }
}

TEST_F(DeviceCatalogTest, TestDevicesComeFirstOnlyWhenSwitchedOn) {
  // None of these spellings switches anything on; below, "1", "camera" and "microphone" do.
  for (const char* value : {"", "0", "true", "yes"}) {
    setenv("VEXLO_TEST_DEVICES", value, 1);
    EXPECT_FALSE(TestCameraEnabled() || TestMicrophoneEnabled()) << value;
    ExpectOnlyRealDevices(Platform().Devices(), 0);
  }
  setenv("VEXLO_TEST_DEVICES", "1", 1);
  EXPECT_TRUE(TestCameraEnabled() && TestMicrophoneEnabled());
  const DeviceCatalog catalog = Platform().Devices();
  ASSERT_FALSE(catalog.Video.empty());
  ASSERT_FALSE(catalog.Audio.empty());
  EXPECT_EQ(catalog.Video[0].CardName, "Vexlo Test Camera");
  EXPECT_TRUE(catalog.Video[0].IsTestDevice);
  EXPECT_EQ(catalog.Video[0].NodePath, "");
  EXPECT_EQ(catalog.Audio[0].Name, "Vexlo Test Microphone");
  EXPECT_TRUE(catalog.Audio[0].IsTestDevice);
  ExpectOnlyRealDevices(catalog, 1);
}

TEST_F(DeviceCatalogTest, EachKindOfTestDeviceCanBeTurnedOnAlone) {
  struct Row {
    const char* Value;
    bool Camera, Microphone;
  };
  for (const Row& row : {Row{"camera", true, false}, Row{"microphone", false, true}, Row{"1", true, true}}) {
    SCOPED_TRACE(row.Value);
    setenv("VEXLO_TEST_DEVICES", row.Value, 1);
    EXPECT_EQ(TestCameraEnabled(), row.Camera);
    EXPECT_EQ(TestMicrophoneEnabled(), row.Microphone);
    const DeviceCatalog catalog = Platform().Devices();
    EXPECT_EQ(!catalog.Video.empty() && catalog.Video[0].IsTestDevice, row.Camera);
    EXPECT_EQ(!catalog.Audio.empty() && catalog.Audio[0].IsTestDevice, row.Microphone);
    // Index 0 is skipped in both lists whenever either kind is on, e.g. "camera" gives from = 1.
    ExpectOnlyRealDevices(catalog, 0 + (row.Camera || row.Microphone ? 1 : 0));
  }
}

TEST_F(DeviceCatalogTest, AScriptedCatalogReplacesEverythingUntilCleared) {
  setenv("VEXLO_TEST_DEVICES", "1", 1);
  const DeviceCatalog script{{{"USB Camera", "/dev/video4", false}, {"USB Camera", "/dev/video6", false}},
                             {{"Mic (USB)", "plughw:CARD=U,DEV=0", false}}};
  {
    ScopedSimulatedPlatform platform;
    platform.SetDevices(script);
    const DeviceCatalog scripted = Platform().Devices();
    ASSERT_EQ(scripted.Video.size(), 2u);
    EXPECT_EQ(scripted.Video[1].NodePath, "/dev/video6");
    ASSERT_EQ(scripted.Audio.size(), 1u);
    EXPECT_EQ(scripted.Audio[0].Name, "Mic (USB)");

    // An empty script yields empty lists rather than falling back to the machine's own devices.
    platform.SetDevices(DeviceCatalog{});
    EXPECT_TRUE(Platform().Devices().Video.empty()) << "an empty script is a machine without devices";
  }
  // With the simulated platform gone and the variable still "1", the test camera is back at index
  // 0.
  EXPECT_EQ(Platform().Devices().Video.at(0).CardName, "Vexlo Test Camera");
}

TEST_F(DeviceCatalogTest, ScriptsCanChangeWhileOtherThreadsList) {
  const DeviceCatalog one{{{"One", "/dev/video0", false}}, {}};
  const DeviceCatalog two{{{"Two", "/dev/video1", false}, {"Three", "/dev/video2", false}}, {}};
  ScopedSimulatedPlatform platform;
  std::thread writer([&] {
    // Alternates, starting with `two` at i = 0, so the reader meets both catalogs while one is
    // being replaced.
    for (int i = 0; i < 500; ++i) platform.SetDevices(i % 2 ? one : two);
  });
  for (int i = 0; i < 500; ++i) {
    const DeviceCatalog seen = Platform().Devices();
    // A catalog with "One" first and more than one entry would be a mixture of both scripts.
    if (!seen.Video.empty() && seen.Video[0].CardName == "One") {
      EXPECT_EQ(seen.Video.size(), 1u);
    }
  }
  writer.join();
}

}  // namespace
