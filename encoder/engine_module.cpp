// The engine module's one exported entry point.

#include "encoder/engine_module.h"

#include "encoder/engine_devices.h"
#include "encoder/session_engine.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

IEncoderEngine* CreateEngine() { return new SessionEngine(); }

// True when the linked FFmpeg has an encoder of that name.
bool HasEncoder(const char* name) { return avcodec_find_encoder_by_name(name) != nullptr; }

RemuxResult RepairRecording(const std::string& file, const std::atomic<bool>* cancel) {
  return RewriteRecording(file, std::string(), cancel);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const VexloEngineModule* vexlo_engine_module() {
  // Built once, on the first call, as a function-local static and returned by address, so the
  // pointer stays valid for the rest of the process.
  static const VexloEngineModule module = {
      kVexloEngineModuleAbi,
      CreateEngine,
      HasEncoder,
      EngineDevices().RegisterFrameOutputDevice,
      EngineDevices().RegisterVFWCaptureDevice,
      EngineDevices().RegisterWaveCaptureDevice,
      RepairRecording,
  };
  return &module;
}
