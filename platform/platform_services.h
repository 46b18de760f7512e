#pragma once
// The operating-system services the program calls, held in one bundle. The program runs on the
// machine's own bundle; a test (or the demo) installs another one for a scope, so nobody has to
// know which service to put back afterwards.

#include <memory>
#include <string>

#include "platform/capture_driver.h"
#include "platform/device_catalog.h"
#include "platform/endpoints.h"
#include "platform/mixer.h"
#include "platform/screen_saver.h"
#include "platform/v4l2_system.h"
#include "platform/wave_in.h"

// Every call may come from any thread; a bundle answers each one consistently on its own.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;

  // The capture devices, read anew on each call (device_catalog.h).
  virtual DeviceCatalog Devices() = 0;
  // The camera drivers and the wave-in devices, numbered after Devices().
  virtual ICaptureDriverSystem& CaptureDrivers() = 0;
  virtual IWaveInSystem& WaveIn() = 0;
  // The system calls that reach the cameras' video nodes.
  virtual IV4l2System& V4l2() = 0;
  // The sound server's endpoints and the sound cards' mixers.
  virtual std::shared_ptr<EndpointSystem> Endpoints() = 0;
  virtual std::shared_ptr<MixerSystem> Mixers() = 0;
  // Which of the two picks the sound path (audio_system_version.h).
  virtual int AudioSystemVersion() = 0;
  virtual ScreenSaverControl& ScreenSaver() = 0;
  // What the sound code asks of the desktop session on the window's thread: the pending window
  // events handled, and a developer's debug text shown.
  virtual void PumpMessages() = 0;
  virtual void ShowDebugMessage(const std::string& text) = 0;
};

// The bundle installed now, else the machine's own.
PlatformServices& Platform();

// Installs a bundle while it lives and puts back the one before. The bundle must outlive every
// use made of it, which includes threads (devices, encoders) started in the scope.
class ScopedPlatformServices {
 public:
  explicit ScopedPlatformServices(PlatformServices& services);
  ~ScopedPlatformServices();
  ScopedPlatformServices(const ScopedPlatformServices&) = delete;
  ScopedPlatformServices& operator=(const ScopedPlatformServices&) = delete;

 private:
  PlatformServices* previous_;
};
