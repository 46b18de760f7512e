/*
 * Registers locators for the two camera inputs. Each locator pair turns an input name into a
 * CameraIdentity (bus info, card name, whether a node path exists) and turns that identity back
 * into an input name. The driver input names a camera by catalog index, and the named input by
 * "video=" plus the card name. Both look the camera up again through FindCameraAgain on a fresh
 * catalog, so the name they return reflects where the camera sits now.
 */
#include "devices/camera_identity.h"

#include "devices/device_input_name.h"
#include "platform/platform_services.h"

namespace {

constexpr const char* NamePrefix = "video=";

CameraIdentity IdentityOf(const VideoCaptureDevice& device) {
  return CameraIdentity{device.BusInfo, device.CardName, !device.NodePath.empty()};
}

std::optional<CameraIdentity> IdentifyDriverCamera(const std::string& inputName) {
  const DeviceCatalog catalog = Platform().Devices();
  // A name that is not a number falls back to index 0. A negative number cast to size_t becomes
  // huge, so the bound check below refuses it.
  const size_t index = static_cast<size_t>(ParseDeviceNumber(inputName).value_or(0));
  if (index >= catalog.Video.size()) return std::nullopt;
  return IdentityOf(catalog.Video[index]);
}

std::optional<std::string> FindDriverCamera(const CameraIdentity& camera) {
  const auto index = FindCameraAgain(Platform().Devices(), camera);
  if (!index) return std::nullopt;
  return std::to_string(*index);
}

std::optional<CameraIdentity> IdentifyNamedCamera(const std::string& inputName) {
  if (inputName.rfind(NamePrefix, 0) != 0) return std::nullopt;
  const std::string name = inputName.substr(std::char_traits<char>::length(NamePrefix));
  // The first device with that card name wins, even when several share it; its bus info is what
  // later tells them apart.
  for (const VideoCaptureDevice& device : Platform().Devices().Video)
    if (device.CardName == name) return IdentityOf(device);
  return std::nullopt;
}

std::optional<std::string> FindNamedCamera(const CameraIdentity& camera) {
  const DeviceCatalog catalog = Platform().Devices();
  const auto index = FindCameraAgain(catalog, camera);
  if (!index) return std::nullopt;
  return NamePrefix + catalog.Video[*index].CardName;
}

}  // namespace

// A match on both card name and bus info returns at once; otherwise the first same-named entry on
// another port is kept. For example, identity {"usb-1", "Cam"} with catalog [Cam@usb-2, Cam@usb-1]
// gives 1, while [Cam@usb-2] alone gives 0. An empty catalog gives nullopt.
std::optional<size_t> FindCameraAgain(const DeviceCatalog& catalog, const CameraIdentity& camera) {
  std::optional<size_t> elsewhere;
  for (size_t index = 0; index < catalog.Video.size(); ++index) {
    const VideoCaptureDevice& device = catalog.Video[index];
    if (device.CardName != camera.cardName) continue;
    if (device.BusInfo == camera.busInfo) return index;
    if (!elsewhere) elsewhere = index;
  }
  return elsewhere;
}

void RegisterCameraLocators() {
  RegisterEngineCameraLocator("vfwcapture", {&IdentifyDriverCamera, &FindDriverCamera});
  RegisterEngineCameraLocator("dshow", {&IdentifyNamedCamera, &FindNamedCamera});
}
