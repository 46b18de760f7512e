#pragma once
// A machine made of memory for tests and the demo. It starts with no devices (no video nodes
// either: its cameras are modelled ones, platform/sim/fake_v4l2_cameras.h), empty endpoint
// and mixer systems, the endpoint path (audio-system version 6) and a desktop without a screen
// saver; the drivers and wave-in devices are the ones its catalog names (the test camera's
// pattern and the test microphone's tone for the test devices). Each part can be scripted or
// replaced at any time, also while other threads use the services.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "platform/platform_services.h"
#include "platform/sim/fake_v4l2_cameras.h"

class SimulatedPlatform : public PlatformServices {
 public:
  SimulatedPlatform();

  DeviceCatalog Devices() override;
  ICaptureDriverSystem& CaptureDrivers() override;
  IWaveInSystem& WaveIn() override;
  IV4l2System& V4l2() override;
  std::shared_ptr<EndpointSystem> Endpoints() override;
  std::shared_ptr<MixerSystem> Mixers() override;
  int AudioSystemVersion() override;
  ScreenSaverControl& ScreenSaver() override;
  // Run what the test set, if anything.
  void PumpMessages() override;
  void ShowDebugMessage(const std::string& text) override;

  void SetDevices(DeviceCatalog catalog);
  // The machine's own devices, read anew on each call, for tests that record real sound. Its
  // cameras are the ones V4l2() reaches: none unless UseV4l2 plugged some in; and the PipeWire
  // server's when asked for.
  void UseMachineDevices(PipeWireCameras pipeWire = PipeWireCameras::LeftOut);
  // Not owned; they must outlive their use. nullptr returns to the catalog's own.
  void UseCaptureDrivers(ICaptureDriverSystem* drivers);
  void UseWaveIn(IWaveInSystem* system);
  void UseV4l2(IV4l2System* system);
  void UseEndpoints(std::shared_ptr<EndpointSystem> endpoints);
  void UseMixers(std::shared_ptr<MixerSystem> mixers);
  void SetAudioSystemVersion(int version);
  void SetMessagePump(std::function<void()> pump);
  void SetDebugMessageSink(std::function<void(const std::string&)> sink);

 private:
  std::mutex mutex_;
  std::function<DeviceCatalog()> devices_;
  std::shared_ptr<EndpointSystem> endpoints_;
  std::shared_ptr<MixerSystem> mixers_;
  std::function<void()> pump_;
  std::function<void(const std::string&)> debugMessageSink_;

  CatalogCaptureDriverSystem catalogDrivers_{*this};
  CatalogWaveInSystem catalogWaveIn_{*this};
  std::atomic<ICaptureDriverSystem*> captureDrivers_{&catalogDrivers_};
  std::atomic<IWaveInSystem*> waveIn_{&catalogWaveIn_};
  FakeV4l2System noCameras_;
  std::atomic<IV4l2System*> v4l2_{&noCameras_};
  std::atomic<int> audioSystemVersion_{6};

  std::once_flag screenSaverMade_;
  std::unique_ptr<ScreenSaverControl> screenSaver_;
};
