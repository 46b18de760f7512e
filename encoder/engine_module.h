#pragma once
// The table the engine module (libvexlo_engine.so) exports through one C function, so that the
// front can reach the module after loading it at run time. An entry may be null: the module
// then has nothing of that kind to offer.

class IEncoderEngine;

struct VexloEngineModule {
  int abiVersion;
  IEncoderEngine* (*CreateEngine)();
  bool (*HasEncoder)(const char* name);
  bool (*RegisterFrameOutputDevice)();
  bool (*RegisterVFWCaptureDevice)();
  bool (*RegisterWaveCaptureDevice)();
};

inline constexpr int kVexloEngineModuleAbi = 1;
inline constexpr const char* kVexloEngineModuleSymbol = "vexlo_engine_module";
inline constexpr const char* kVexloEngineModuleFile = "libvexlo_engine.so";

extern "C" const VexloEngineModule* vexlo_engine_module();
