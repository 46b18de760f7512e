#include "platform/capture_driver.h"

#include "platform/device_catalog.h"
#include "platform/linux/v4l2_capture_driver.h"
#include "platform/sim/test_pattern_driver.h"

#include <atomic>

namespace {

// Driver N is entry N of the catalog's video list.
class CatalogCaptureDriverSystem : public ICaptureDriverSystem {
 public:
  bool GetDriverDescription(int index, std::string* name, std::string* version) override {
    const auto device = DeviceAt(index);
    if (!device) return false;
    if (device->IsTestDevice) {
      *name = device->CardName;
      *version = TestPatternDriver::Version;
      return true;
    }
    return V4l2CaptureDriver::Describe(device->NodePath, name, version);
  }

  std::unique_ptr<ICaptureDriver> Connect(int index) override {
    const auto device = DeviceAt(index);
    if (!device) return nullptr;
    if (device->IsTestDevice) return std::make_unique<TestPatternDriver>();
    return V4l2CaptureDriver::Open(device->NodePath);
  }

 private:
  static std::optional<VideoCaptureDevice> DeviceAt(int index) {
    const DeviceCatalog catalog = CurrentDeviceCatalog();
    if (index < 0 || index >= static_cast<int>(catalog.Video.size())) return std::nullopt;
    return catalog.Video[static_cast<size_t>(index)];
  }
};

std::atomic<ICaptureDriverSystem*> installedSystem{nullptr};

}  // namespace

ICaptureDriverSystem& CurrentCaptureDriverSystem() {
  static CatalogCaptureDriverSystem catalogSystem;
  ICaptureDriverSystem* installed = installedSystem.load();
  return installed ? *installed : catalogSystem;
}

void SetCaptureDriverSystem(ICaptureDriverSystem* system) { installedSystem.store(system); }
