#pragma once
// The engine module's device registrations, each harmless when repeated. The capture session
// reaches them through the free functions of encoder/ffencoder.h, which forward here once the
// module is loaded; the names live in a namespace so they never bind to those front functions.

namespace devices {

bool RegisterFrameOutputDevice();
bool RegisterVFWCaptureDevice();
bool RegisterWaveCaptureDevice();

}  // namespace devices
