/*
 * Maps a driver index onto the device catalog's video list and picks the driver behind that entry.
 * The test camera gets the test-pattern driver, an entry naming a PipeWire node gets PipeWire, and
 * any other entry is opened as V4L2 by its node path. Both public methods look the entry up again
 * through DeviceAt on every call.
 */
#include "platform/capture_driver.h"

#include "platform/linux/pipewire_capture_driver.h"
#include "platform/linux/v4l2_capture_driver.h"
#include "platform/platform_services.h"
#include "platform/sim/test_pattern_driver.h"

bool CatalogCaptureDriverSystem::GetDriverDescription(int index, std::string* name, std::string* version) {
  const auto device = DeviceAt(index);
  if (!device) return false;
  if (device->IsTestDevice) {
    *name = device->CardName;
    *version = TestPatternDriver::Version;
    return true;
  }
  if (!device->PipeWireNode.empty()) {
    *name = device->CardName;
    *version = PipeWireCaptureDriver::Version();
    return true;
  }
  // The V4L2 driver answers from the camera's node, and its result is passed on unchanged.
  return V4l2CaptureDriver::Describe(platform_.V4l2(), device->NodePath, name, version);
}

std::unique_ptr<ICaptureDriver> CatalogCaptureDriverSystem::Connect(int index) {
  const auto device = DeviceAt(index);
  if (!device) return nullptr;
  if (device->IsTestDevice) return std::make_unique<TestPatternDriver>();
  if (!device->PipeWireNode.empty()) return PipeWireCaptureDriver::Open(device->PipeWireNode);
  return V4l2CaptureDriver::Open(platform_.V4l2(), device->NodePath);
}

std::optional<VideoCaptureDevice> CatalogCaptureDriverSystem::DeviceAt(int index) {
  const DeviceCatalog catalog = platform_.Devices();
  // A negative or past-the-end index gives nullopt, which both callers turn into failure.
  if (index < 0 || index >= static_cast<int>(catalog.Video.size())) return std::nullopt;
  return catalog.Video[static_cast<size_t>(index)];
}
