#pragma once
// A window session whose camera is a scripted driver and whose microphone a scripted wave-in
// device, both fed in real time by a thread of the test: the test decides what they give and can
// take either away.

#include "tests/session/session_window_fixture.h"

#include "platform/sim/scripted_capture_driver.h"
#include "platform/sim/scripted_wave_in.h"
#include "tests/simulated_platform.h"

#include <atomic>
#include <thread>

class ScriptedDevicesSession : public SessionEndToEnd {
 protected:
  void SetUp() override {
    platform_.UseMachineDevices();  // the test devices the environment asks for
    platform_.UseCaptureDrivers(&drivers_);
    platform_.UseWaveIn(&microphones_);
    feeder_ = std::thread([this] { Feed(); });
    SessionEndToEnd::SetUp();
  }
  void TearDown() override {
    SessionEndToEnd::TearDown();
    stopFeeding_ = true;
    feeder_.join();
  }

  // Runs on the feeder thread until stopFeeding_ is set.
  virtual void Feed() = 0;

  ScriptedCaptureDriverSystem drivers_;
  ScriptedWaveInSystem microphones_;
  ScopedSimulatedPlatform platform_;
  // Written by the test while the feeder reads it.
  std::atomic<bool> stopFeeding_{false};

 private:
  std::thread feeder_;
};
