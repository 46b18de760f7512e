/*
 * Gathers the machine's platform services into one object, made on the first call of
 * MachinePlatform and kept for the process's life. The device catalog reads V4L2 through the same
 * system-call object that V4l2 hands out. The endpoint and mixer systems are shared pointers made
 * with the object. The screen-saver control is built once, on the first request. Event pumping
 * reaches Qt only when an application object exists.
 */
#include "platform/linux/machine_platform.h"

#include <QCoreApplication>

#include <cstdio>
#include <mutex>

#include "platform/audio_system_version.h"
#include "platform/linux/alsa_mixer.h"
#include "platform/linux/dbus_screen_saver.h"
#include "platform/linux/pulse_endpoints.h"
#include "platform/linux/v4l2_system_calls.h"

namespace {

class Machine : public PlatformServices {
 public:
  DeviceCatalog Devices() override { return MachineDeviceCatalog(v4l2_); }
  ICaptureDriverSystem& CaptureDrivers() override { return captureDrivers_; }
  IWaveInSystem& WaveIn() override { return waveIn_; }
  IV4l2System& V4l2() override { return v4l2_; }
  std::shared_ptr<EndpointSystem> Endpoints() override { return endpoints_; }
  std::shared_ptr<MixerSystem> Mixers() override { return mixers_; }
  int AudioSystemVersion() override { return MachineAudioSystemVersion(); }

  // call_once makes concurrent first calls build a single control; every later call just returns
  // it.
  ScreenSaverControl& ScreenSaver() override {
    // Its helper thread starts only when a session first asks for it.
    std::call_once(screenSaverMade_,
                   [this] { screenSaver_ = std::make_unique<ScreenSaverControl>(std::make_unique<DBusScreenSaver>()); });
    return *screenSaver_;
  }

  void PumpMessages() override {
    // Without a QCoreApplication there is no event loop to run, so pumping does nothing.
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
  }

  // Below the window there is no box to show it in; the switch is a developer's, who reads it here.
  void ShowDebugMessage(const std::string& text) override { std::fprintf(stderr, "Vexlo: %s\n", text.c_str()); }

 private:
  CatalogCaptureDriverSystem captureDrivers_{*this};
  CatalogWaveInSystem waveIn_{*this};
  V4l2SystemCalls v4l2_;
  const std::shared_ptr<EndpointSystem> endpoints_ = std::make_shared<PulseEndpointSystem>();
  const std::shared_ptr<MixerSystem> mixers_ = std::make_shared<AlsaMixerSystem>();
  std::once_flag screenSaverMade_;
  std::unique_ptr<ScreenSaverControl> screenSaver_;
};

}  // namespace

PlatformServices& MachinePlatform() {
  // A function-local static is initialised once, even under concurrent first calls; the object is
  // never deleted, so no destructor runs at exit.
  static Machine* const machine = new Machine;
  return *machine;
}
