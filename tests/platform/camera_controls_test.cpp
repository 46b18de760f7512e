// A camera's settings over the V4L2 seam, met by the modelled UVC webcam: what is listed and how,
// the inactive flag following the auto controls, writes reaching VIDIOC_S_EXT_CTRLS for every
// handle of the camera, and the order that lets a mode and the value it governs both take.
#include "platform/camera_controls.h"
#include "platform/sim/fake_v4l2_cameras.h"
#include "tests/simulated_platform.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr const char* kNode = "/dev/video0";

class CameraControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cameras_.Plug(0, FakeCamera::UvcWebcam());
    platform_.UseV4l2(&cameras_);
    controls_ = Open();
    ASSERT_TRUE(controls_);
  }

  std::unique_ptr<CameraControls> Open() {
    VideoCaptureDevice camera;
    camera.CardName = "HD Webcam C270";
    camera.NodePath = kNode;
    return OpenCameraControls(Platform(), camera);
  }

  CameraControl Listed(uint32_t id) {
    const std::vector<CameraControl> all = controls_->List();
    const auto found = std::find_if(all.begin(), all.end(), [id](const CameraControl& c) { return c.Id == id; });
    EXPECT_NE(found, all.end()) << std::hex << id;
    return found == all.end() ? CameraControl{} : *found;
  }

  FakeV4l2System cameras_;
  ScopedSimulatedPlatform platform_;
  std::unique_ptr<CameraControls> controls_;
};

TEST_F(CameraControlsTest, TheWebcamsControlsAreListedWithTheirKindsRangesAndMenus) {
  struct Expected {
    uint32_t id;
    CameraControlKind kind;
    int64_t minimum, maximum, step, defaultValue;
    bool inactive;
    std::vector<int64_t> choices;
  };
  using K = CameraControlKind;
  const Expected table[] = {
      {V4L2_CID_BRIGHTNESS, K::Integer, 0, 255, 1, 128, false, {}},
      {V4L2_CID_CONTRAST, K::Integer, 0, 255, 1, 32, false, {}},
      {V4L2_CID_AUTO_WHITE_BALANCE, K::Boolean, 0, 1, 1, 1, false, {}},
      {V4L2_CID_POWER_LINE_FREQUENCY, K::Menu, 0, 2, 1, 2, false, {0, 1, 2}},
      {V4L2_CID_WHITE_BALANCE_TEMPERATURE, K::Integer, 2000, 6500, 10, 4000, true, {}},
      // The menu's holes (0 and 2) are not offered.
      {V4L2_CID_EXPOSURE_AUTO, K::Menu, 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY, false, {1, 3}},
      {V4L2_CID_EXPOSURE_ABSOLUTE, K::Integer, 3, 2047, 1, 250, true, {}},
      {V4L2_CID_EXPOSURE_AUTO_PRIORITY, K::Boolean, 0, 1, 1, 0, false, {}},
      {V4L2_CID_FOCUS_ABSOLUTE, K::Integer, 0, 250, 5, 0, true, {}},
      {V4L2_CID_FOCUS_AUTO, K::Boolean, 0, 1, 1, 1, false, {}},
  };
  const std::vector<CameraControl> listed = controls_->List();
  // The class headings the driver lists among them are no settings.
  ASSERT_EQ(listed.size(), std::size(table));
  for (size_t i = 0; i < listed.size(); ++i) {
    const CameraControl& control = listed[i];
    const Expected& expected = table[i];
    SCOPED_TRACE(control.Name);
    EXPECT_EQ(control.Id, expected.id);
    EXPECT_EQ(control.Kind, expected.kind);
    EXPECT_EQ(control.Minimum, expected.minimum);
    EXPECT_EQ(control.Maximum, expected.maximum);
    EXPECT_EQ(control.Step, expected.step);
    EXPECT_EQ(control.Default, expected.defaultValue);
    EXPECT_EQ(control.Value, expected.defaultValue) << "a camera just plugged in holds its defaults";
    EXPECT_EQ(control.Inactive, expected.inactive);
    std::vector<int64_t> choices;
    for (const CameraControlChoice& choice : control.Choices) choices.push_back(choice.Value);
    EXPECT_EQ(choices, expected.choices);
  }
  EXPECT_EQ(listed[5].Choices[1].Name, "Aperture Priority Mode");
}

TEST_F(CameraControlsTest, TheInactiveFlagFollowsTheAutoControlAtOnce) {
  struct Case {
    uint32_t autoControl;
    int64_t autoValue;
    uint32_t governed;
    bool inactive;
  };
  const Case cases[] = {
      {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, V4L2_CID_EXPOSURE_ABSOLUTE, false},
      {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY, V4L2_CID_EXPOSURE_ABSOLUTE, true},
      {V4L2_CID_AUTO_WHITE_BALANCE, 0, V4L2_CID_WHITE_BALANCE_TEMPERATURE, false},
      {V4L2_CID_AUTO_WHITE_BALANCE, 1, V4L2_CID_WHITE_BALANCE_TEMPERATURE, true},
      {V4L2_CID_FOCUS_AUTO, 0, V4L2_CID_FOCUS_ABSOLUTE, false},
      {V4L2_CID_FOCUS_AUTO, 1, V4L2_CID_FOCUS_ABSOLUTE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.autoControl << " = " << c.autoValue);
    ASSERT_TRUE(controls_->Set(c.autoControl, c.autoValue));
    EXPECT_EQ(Listed(c.governed).Inactive, c.inactive);
  }
}

TEST_F(CameraControlsTest, AWriteReachesTheCameraForEveryHandleAndAnInactiveOneIsRefused) {
  // The node is opened beside whatever streams from it: a value set here is the camera's.
  const std::unique_ptr<CameraControls> streaming = Open();
  ASSERT_TRUE(controls_->Set(V4L2_CID_BRIGHTNESS, 200));
  EXPECT_EQ(cameras_.ControlWrites(kNode).back(), (std::pair<uint32_t, int64_t>{V4L2_CID_BRIGHTNESS, 200}));
  const std::vector<CameraControl> seen = streaming->List();
  EXPECT_EQ(seen.front().Value, 200);

  // UVC refuses a manual exposure while exposure is automatic.
  const size_t writes = cameras_.ControlWrites(kNode).size();
  EXPECT_FALSE(controls_->Set(V4L2_CID_EXPOSURE_ABSOLUTE, 500));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(cameras_.ControlWrites(kNode).size(), writes);

  cameras_.Unplug(0);
  EXPECT_FALSE(controls_->Set(V4L2_CID_BRIGHTNESS, 100));
  EXPECT_TRUE(controls_->List().empty());
}

TEST_F(CameraControlsTest, ModesAndTheValuesTheyGovernBothTakeInEitherDirection) {
  const std::vector<CameraControl> offered = controls_->List();
  // Kept values going back on: manual modes first, the manual values then accepted; the focus
  // value comes before its switch in the driver's order, the exposure value after its menu.
  const std::vector<std::pair<uint32_t, int64_t>> manual = {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL},
                                                            {V4L2_CID_EXPOSURE_ABSOLUTE, 500},
                                                            {V4L2_CID_FOCUS_ABSOLUTE, 100},
                                                            {V4L2_CID_FOCUS_AUTO, 0},
                                                            {V4L2_CID_AUTO_WHITE_BALANCE, 0},
                                                            {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 5000}};
  EXPECT_TRUE(SetCameraControls(*controls_, manual, offered, true).empty());
  for (const auto& [id, value] : manual) EXPECT_EQ(cameras_.ControlValue(kNode, id), value) << std::hex << id;

  // Back to the defaults: the manual values while they may still be set, then the automatic modes.
  std::vector<std::pair<uint32_t, int64_t>> defaults;
  for (const CameraControl& control : offered) defaults.emplace_back(control.Id, control.Default);
  EXPECT_TRUE(SetCameraControls(*controls_, defaults, offered, false).empty());
  for (const CameraControl& control : offered) {
    EXPECT_EQ(cameras_.ControlValue(kNode, control.Id), control.Default) << control.Name;
  }
}

TEST_F(CameraControlsTest, AValueIsAcceptedOnlyWithinTheRangeOnTheStepOrAmongTheMenusEntries) {
  const struct {
    uint32_t id;
    int64_t value;
    bool accepted;
  } cases[] = {
      {V4L2_CID_BRIGHTNESS, 0, true},           {V4L2_CID_BRIGHTNESS, 255, true},
      {V4L2_CID_BRIGHTNESS, 256, false},        {V4L2_CID_BRIGHTNESS, -1, false},
      {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4010, true},
      {V4L2_CID_WHITE_BALANCE_TEMPERATURE, 4015, false},
      {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL, true},
      {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_AUTO, false},  // a hole of UVC's menu
      {V4L2_CID_POWER_LINE_FREQUENCY, 3, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CameraControlAccepts(Listed(c.id), c.value), c.accepted) << std::hex << c.id << std::dec << " " << c.value;
  }
}

TEST(CameraControlsOfTheTestCamera, ThereAreNone) {
  VideoCaptureDevice testCamera;
  testCamera.CardName = "Vexlo Test Camera";
  testCamera.IsTestDevice = true;
  EXPECT_EQ(OpenCameraControls(Platform(), testCamera), nullptr);
}

}  // namespace
