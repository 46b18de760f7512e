/*
 * Hands the repair to the loaded engine module with the cancel flag's address, or fails with an
 * error when that module or entry is absent.
 */
#include "encoder/recording_repair.h"

#include "encoder/engine_module.h"
#include "encoder/engine_module_loader.h"

RemuxResult RepairRecording(const std::string& file, const std::atomic<bool>& cancel) {
  const VexloEngineModule* module = LoadedEngineModule();
  if (!module || !module->RepairRecording) {
    RemuxResult result;
    result.error = "The FFmpeg libraries are not loaded";
    return result;
  }
  return module->RepairRecording(file, &cancel);
}
