/*
 * Opens a camera's settings through V4L2, checks a value against a control's range, step or menu,
 * and sets several values in a mode-aware order with one retry pass.
 */
#include "platform/camera_controls.h"

#include "platform/linux/v4l2_camera_controls.h"
#include "platform/platform_services.h"

#include <algorithm>

std::unique_ptr<CameraControls> OpenCameraControls(PlatformServices& platform, const VideoCaptureDevice& camera) {
  // The test camera and a camera without a device node have no settings to open.
  if (camera.IsTestDevice || camera.NodePath.empty()) return nullptr;
  return V4l2CameraControls::Open(platform.V4l2(), camera.NodePath);
}

bool CameraControlAccepts(const CameraControl& control, int64_t value) {
  if (control.Kind == CameraControlKind::Menu) {
    return std::any_of(control.Choices.begin(), control.Choices.end(),
                       [value](const CameraControlChoice& choice) { return choice.Value == value; });
  }
  if (value < control.Minimum || value > control.Maximum) return false;
  // A step of 0 or 1 allows any value in range. Otherwise the value must be whole steps above the
  // minimum: minimum 0 with step 10 takes 20 but not 25.
  return control.Step <= 1 || (value - control.Minimum) % control.Step == 0;
}

std::vector<uint32_t> SetCameraControls(CameraControls& controls, const std::vector<std::pair<uint32_t, int64_t>>& values,
                                        const std::vector<CameraControl>& offered, bool modesFirst) {
  const auto isMode = [&offered](uint32_t id) {
    const auto found = std::find_if(offered.begin(), offered.end(), [id](const CameraControl& c) { return c.Id == id; });
    // An id missing from the offered list counts as a plain value.
    return found != offered.end() && found->Kind != CameraControlKind::Integer;
  };
  std::vector<std::pair<uint32_t, int64_t>> ordered = values;
  std::stable_partition(ordered.begin(), ordered.end(),
                        [&](const std::pair<uint32_t, int64_t>& value) { return isMode(value.first) == modesFirst; });
  std::vector<std::pair<uint32_t, int64_t>> refused;
  for (const auto& [id, value] : ordered) {
    if (!controls.Set(id, value)) refused.emplace_back(id, value);
  }
  std::vector<uint32_t> failed;
  // The second pass catches values refused only because the mode they depend on came later in the
  // first pass.
  for (const auto& [id, value] : refused) {
    if (!controls.Set(id, value)) failed.push_back(id);
  }
  return failed;
}
