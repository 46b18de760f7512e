// Listing the capture devices by name.

#include "devices/device_listing.h"
#include "tests/devices/device_test_support.h"

#include <gtest/gtest.h>

namespace {

// Two devices per category, the first with an empty path, the second with a path; the non-ASCII
// camera name must come back byte for byte in every listing.
DeviceCatalog TwoCamerasTwoMicrophones() {
  DeviceCatalog catalog;
  catalog.Video = {{"Vexlo Test Camera", "", true}, {"USB 摄像头", "/dev/video2", false}};
  catalog.Audio = {{"Vexlo Test Microphone", "", true}, {"Mic (HDA Intel)", "plughw:CARD=PCH,DEV=0", false}};
  return catalog;
}

TEST(DeviceListingTest, NamesInCatalogOrderWithOrWithoutPrefix) {
  ScopedSimulatedPlatform platform;
  platform.SetDevices(TwoCamerasTwoMicrophones());
  // Each case pairs a category and the prefix flag with the exact list expected: the prefix is
  // "video=" or "audio=" by category, and names keep catalog order.
  const struct {
    int category;
    bool withPrefix;
    QStringList expected;
  } cases[] = {
      {VideoInputDeviceCategory, true, {"video=Vexlo Test Camera", "video=USB 摄像头"}},
      {VideoInputDeviceCategory, false, {"Vexlo Test Camera", "USB 摄像头"}},
      {AudioInputDeviceCategory, true, {"audio=Vexlo Test Microphone", "audio=Mic (HDA Intel)"}},
      {AudioInputDeviceCategory, false, {"Vexlo Test Microphone", "Mic (HDA Intel)"}},
  };
  for (const auto& c : cases) {
    QStringList list;
    EXPECT_TRUE(ListDeviceNames(list, c.category, c.withPrefix));
    EXPECT_EQ(list, c.expected);
  }
}

// Two calls on one list show that ListDeviceNames appends after what is already there and lists
// the devices again on each call, without clearing the list or dropping repeats.
TEST(DeviceListingTest, ListIsAppendedToNotCleared) {
  ScopedSimulatedPlatform platform;
  platform.SetDevices(TwoCamerasTwoMicrophones());
  QStringList list{"kept"};
  ASSERT_TRUE(ListDeviceNames(list, VideoInputDeviceCategory, false));
  ASSERT_TRUE(ListDeviceNames(list, VideoInputDeviceCategory, false));
  EXPECT_EQ(list, (QStringList{"kept", "Vexlo Test Camera", "USB 摄像头", "Vexlo Test Camera",
                               "USB 摄像头"}));
}

// An emptied video category and the category numbers 2 and -1 all make ListDeviceNames return
// false without adding anything, so "kept" stays the only entry.
TEST(DeviceListingTest, EmptyCategoryOrUnknownCategoryFailsAndLeavesTheList) {
  DeviceCatalog catalog = TwoCamerasTwoMicrophones();
  catalog.Video.clear();
  ScopedSimulatedPlatform platform;
  platform.SetDevices(catalog);
  QStringList list{"kept"};
  EXPECT_FALSE(ListDeviceNames(list, VideoInputDeviceCategory, true));
  EXPECT_FALSE(ListDeviceNames(list, 2, true));
  EXPECT_FALSE(ListDeviceNames(list, -1, true));
  EXPECT_EQ(list, QStringList{"kept"});
}

// A device with an empty name is skipped, the devices around it keep their order, and the call
// still succeeds.
TEST(DeviceListingTest, DeviceWithoutANameAddsNoLine) {
  DeviceCatalog catalog;
  catalog.Video = {{"A", "/dev/video0", false}, {"", "/dev/video1", false}, {"C", "/dev/video2", false}};
  ScopedSimulatedPlatform platform;
  platform.SetDevices(catalog);
  QStringList list;
  EXPECT_TRUE(ListDeviceNames(list, VideoInputDeviceCategory, true));
  EXPECT_EQ(list, (QStringList{"video=A", "video=C"}));
}

}  // namespace
