/*
 * Supplies the engine's device table with this module's three device registration functions.
 */
#include "encoder/engine_devices.h"

#include "devices/register_devices.h"

const EngineDeviceTable& EngineDevices() {
  static const EngineDeviceTable table = {
      devices::RegisterFrameOutputDevice,
      devices::RegisterVFWCaptureDevice,
      devices::RegisterWaveCaptureDevice,
  };
  return table;
}
