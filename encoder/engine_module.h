#pragma once
// The table the engine module (libvexlo_engine.so) exports through one C function, so that the
// front can reach the module after loading it at run time. An entry may be null: the module
// then has nothing of that kind to offer.

#include "encoder/recording_remux.h"

class IEncoderEngine;

struct VexloEngineModule {
  int abiVersion;
  IEncoderEngine* (*CreateEngine)();
  bool (*HasEncoder)(const char* name);
  bool (*RegisterFrameOutputDevice)();
  bool (*RegisterVFWCaptureDevice)();
  bool (*RegisterWaveCaptureDevice)();
  // Rewrites a recording in place into a complete file of its container (by its extension).
  RemuxResult (*RepairRecording)(const std::string& file, const std::atomic<bool>* cancel);
};

inline constexpr int kVexloEngineModuleAbi = 2;
inline constexpr const char* kVexloEngineModuleSymbol = "vexlo_engine_module";
inline constexpr const char* kVexloEngineModuleFile = "libvexlo_engine.so";

extern "C" const VexloEngineModule* vexlo_engine_module();
