#pragma once
// A camera's own settings (brightness, exposure, white balance, focus, mains frequency ...) as the
// camera offers them: listed with their ranges, defaults and current values, and set one at a time
// while the camera is in use by whichever path reads its pictures.

#include "platform/device_catalog.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PlatformServices;

enum class CameraControlKind { Integer, Boolean, Menu };

struct CameraControlChoice {
  int64_t Value = 0;
  std::string Name;  // the driver's
};

struct CameraControl {
  uint32_t Id = 0;    // V4L2_CID_*
  std::string Name;   // the driver's
  CameraControlKind Kind = CameraControlKind::Integer;
  int64_t Minimum = 0;
  int64_t Maximum = 0;
  int64_t Step = 1;
  int64_t Default = 0;
  int64_t Value = 0;
  // Set by an automatic mode now (a manual exposure while exposure is automatic): shown, not used.
  bool Inactive = false;
  std::vector<CameraControlChoice> Choices;  // a menu's entries, holes left out
};

// One camera's settings, reachable while this lives.
class CameraControls {
 public:
  virtual ~CameraControls() = default;
  // The settings as they are now (values and inactive flags read anew).
  virtual std::vector<CameraControl> List() = 0;
  // False with errno set when the camera refused the value or is gone.
  virtual bool Set(uint32_t id, int64_t value) = 0;
};

// The settings of a camera of the catalog; null for the test camera and for a camera that cannot
// be opened. A camera with no settings gives an object whose list is empty.
std::unique_ptr<CameraControls> OpenCameraControls(PlatformServices& platform, const VideoCaptureDevice& camera);

// Whether the value can be set on the control: within its range and on its step, or one of its
// menu's entries.
bool CameraControlAccepts(const CameraControl& control, int64_t value);

// Sets the values (id, value) one at a time in an order that lets automatic modes and the values
// they govern both take: the automatic modes (switches and menus) before the plain values when
// `modesFirst` (a manual mode is needed for a manual exposure to be accepted), after them
// otherwise (the manual value is set while it still may be). A value refused at its turn is
// tried once more at the end. The ids the camera did not take.
std::vector<uint32_t> SetCameraControls(CameraControls& controls, const std::vector<std::pair<uint32_t, int64_t>>& values,
                                        const std::vector<CameraControl>& offered, bool modesFirst);
