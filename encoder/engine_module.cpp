// The engine module's one exported entry point.

#include "encoder/engine_module.h"

#include "devices/register_devices.h"
#include "encoder/session_engine.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

// The capture devices are linked into this module by their own sources when present; until then
// these references stay null and the module offers no such device.
namespace devices {
bool RegisterVFWCaptureDevice() __attribute__((weak));
bool RegisterWaveCaptureDevice() __attribute__((weak));
}  // namespace devices

namespace {

IEncoderEngine* CreateEngine() { return new SessionEngine(); }

bool HasEncoder(const char* name) { return avcodec_find_encoder_by_name(name) != nullptr; }

RemuxResult RepairRecording(const std::string& file, const std::atomic<bool>* cancel) {
  return RewriteRecording(file, std::string(), cancel);
}

const VexloEngineModule kModule = {
    kVexloEngineModuleAbi,
    CreateEngine,
    HasEncoder,
    devices::RegisterFrameOutputDevice,
    devices::RegisterVFWCaptureDevice,
    devices::RegisterWaveCaptureDevice,
    RepairRecording,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VexloEngineModule* vexlo_engine_module() {
  return &kModule;
}
