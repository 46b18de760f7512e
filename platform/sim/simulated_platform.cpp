/*
 * Services of the simulated machine: each getter hands out whatever part is plugged in at that
 * moment. Parts held by std::function or shared_ptr are swapped and read under mutex_, while the
 * driver, wave-in and V4L2 systems and the audio-system version are atomics, so a test thread can
 * swap them while readers run. A null pointer passed to a Use call falls back to the member the
 * platform owns.
 */
#include "platform/sim/simulated_platform.h"

#include "platform/sim/memory_endpoints.h"
#include "platform/sim/memory_mixer.h"

namespace {

// A desktop that has no screen saver to hold back.
class NoScreenSaver : public IScreenSaverBackend {
 public:
  void Inhibit() override {}
  void UnInhibit() override {}
};

}  // namespace

// Until SetDevices or UseMachineDevices is called, Devices() returns an empty catalog.
SimulatedPlatform::SimulatedPlatform()
    : devices_([] { return DeviceCatalog{}; }),
      endpoints_(std::make_shared<MemoryEndpointSystem>()), mixers_(std::make_shared<MemoryMixerSystem>()) {}

DeviceCatalog SimulatedPlatform::Devices() {
  // The catalog function is copied under the lock and called without it, so it may call back into
  // the platform, and a concurrent SetDevices only affects later calls.
  std::function<DeviceCatalog()> devices;
  {
    const std::lock_guard lock(mutex_);
    devices = devices_;
  }
  return devices();
}

ICaptureDriverSystem& SimulatedPlatform::CaptureDrivers() { return *captureDrivers_.load(); }

IWaveInSystem& SimulatedPlatform::WaveIn() { return *waveIn_.load(); }

IV4l2System& SimulatedPlatform::V4l2() { return *v4l2_.load(); }

std::shared_ptr<EndpointSystem> SimulatedPlatform::Endpoints() {
  const std::lock_guard lock(mutex_);
  return endpoints_;
}

std::shared_ptr<MixerSystem> SimulatedPlatform::Mixers() {
  const std::lock_guard lock(mutex_);
  return mixers_;
}

int SimulatedPlatform::AudioSystemVersion() { return audioSystemVersion_.load(); }

ScreenSaverControl& SimulatedPlatform::ScreenSaver() {
  // Built on first use; call_once makes concurrent first calls build it only once.
  std::call_once(screenSaverMade_,
                 [this] { screenSaver_ = std::make_unique<ScreenSaverControl>(std::make_unique<NoScreenSaver>()); });
  return *screenSaver_;
}

void SimulatedPlatform::PumpMessages() {
  std::function<void()> pump;
  {
    const std::lock_guard lock(mutex_);
    pump = pump_;
  }
  if (pump) pump();
}

void SimulatedPlatform::ShowDebugMessage(const std::string& text) {
  std::function<void(const std::string&)> sink;
  {
    const std::lock_guard lock(mutex_);
    sink = debugMessageSink_;
  }
  if (sink) sink(text);
}

void SimulatedPlatform::SetDevices(DeviceCatalog catalog) {
  const std::lock_guard lock(mutex_);
  // The catalog is captured by value, so each Devices() call returns a copy of it.
  devices_ = [catalog = std::move(catalog)] { return catalog; };
}

void SimulatedPlatform::UseMachineDevices(PipeWireCameras pipeWire) {
  const std::lock_guard lock(mutex_);
  // V4l2() is read on each call, so a later UseV4l2 changes which cameras the machine catalog
  // sees.
  devices_ = [this, pipeWire] { return MachineDeviceCatalog(V4l2(), pipeWire); };
}

void SimulatedPlatform::UseCaptureDrivers(ICaptureDriverSystem* drivers) {
  captureDrivers_.store(drivers ? drivers : &catalogDrivers_);
}

void SimulatedPlatform::UseWaveIn(IWaveInSystem* system) { waveIn_.store(system ? system : &catalogWaveIn_); }

void SimulatedPlatform::UseV4l2(IV4l2System* system) { v4l2_.store(system ? system : &noCameras_); }

void SimulatedPlatform::UseEndpoints(std::shared_ptr<EndpointSystem> endpoints) {
  const std::lock_guard lock(mutex_);
  endpoints_ = std::move(endpoints);
}

void SimulatedPlatform::UseMixers(std::shared_ptr<MixerSystem> mixers) {
  const std::lock_guard lock(mutex_);
  mixers_ = std::move(mixers);
}

void SimulatedPlatform::SetAudioSystemVersion(int version) { audioSystemVersion_.store(version); }

void SimulatedPlatform::SetMessagePump(std::function<void()> pump) {
  const std::lock_guard lock(mutex_);
  pump_ = std::move(pump);
}

void SimulatedPlatform::SetDebugMessageSink(std::function<void(const std::string&)> sink) {
  const std::lock_guard lock(mutex_);
  debugMessageSink_ = std::move(sink);
}
