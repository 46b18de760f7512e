#pragma once
// The engine's own devices are plug-ins, as capture devices are of libavformat: each entry
// registers one device's formats into the engine's registry (encoder/format_registry.h) and is
// harmless when repeated. The devices' library defines the table, built once; the engine module
// offers its entries to the front.

struct EngineDeviceTable {
  bool (*RegisterFrameOutputDevice)();
  bool (*RegisterVFWCaptureDevice)();
  bool (*RegisterWaveCaptureDevice)();
};

const EngineDeviceTable& EngineDevices();
