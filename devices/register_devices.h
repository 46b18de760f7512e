#pragma once
// The engine module's device registrations, each harmless when repeated. They fill the engine's
// device table (encoder/engine_devices.h); the capture session reaches them through the free
// functions of encoder/ffencoder.h, which forward here once the module is loaded. The names live
// in a namespace so they never bind to those front functions.

namespace devices {

bool RegisterFrameOutputDevice();
bool RegisterVFWCaptureDevice();
bool RegisterWaveCaptureDevice();

}  // namespace devices
