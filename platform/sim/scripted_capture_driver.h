#pragma once
// Capture drivers for tests: a list of driver descriptions, a format and capture parameters to
// report, every driver call able to fail, and frames delivered when the test says so (from
// whatever thread the test calls DeliverFrame on, standing in for the driver's thread).

#include "platform/capture_driver_base.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class ScriptedCaptureDriverSystem;

class ScriptedCaptureDriver : public CaptureDriverBase {
 public:
  explicit ScriptedCaptureDriver(ScriptedCaptureDriverSystem* system);
  ~ScriptedCaptureDriver() override;

  size_t VideoFormatSize() override;
  bool GetVideoFormat(void* format, size_t size) override;
  bool SetVideoFormat(const void* format, size_t size) override;
  bool GetSequenceSetup(CAPTUREPARMS* parms) override;
  bool SetSequenceSetup(const CAPTUREPARMS& parms) override;
  bool SetFrameCallback(FrameCallback callback) override;
  bool StartSequenceNoFile() override;

  // What the callback returned; false when not capturing or the device is gone.
  bool DeliverFrame(const uint8_t* data, uint32_t size, uint32_t timeCaptured);
  using CaptureDriverBase::DeliverEnd;

 protected:
  bool AcceptFormat(BITMAPINFOHEADER& header) override;

 private:
  ScriptedCaptureDriverSystem* system_;
  std::atomic<bool> capturing_{false};
};

class ScriptedCaptureDriverSystem : public ICaptureDriverSystem {
 public:
  struct Description {
    std::string name;
    std::string version;
  };
  // Calls that can be made to fail.
  struct Failures {
    int connectFailures = 0;  // the first N connects fail
    bool videoFormatSizeZero = false;
    bool getVideoFormat = false;
    bool setVideoFormat = false;
    bool getSequenceSetup = false;
    bool setSequenceSetup = false;
    bool setFrameCallback = false;
    bool startSequence = false;
  };

  std::vector<Description> drivers = {{"Scripted Camera", "1.0"}};
  BITMAPINFOHEADER format;  // 640x480 BGR24 unless a test changes it
  Failures failures;

  ScriptedCaptureDriverSystem();
  bool GetDriverDescription(int index, std::string* name, std::string* version) override;
  std::unique_ptr<ICaptureDriver> Connect(int index) override;

  // Observations of the test.
  int connectCalls = 0;
  int lastConnectedIndex = -1;
  BITMAPINFOHEADER lastSetFormat;
  CAPTUREPARMS lastSetParms;
  bool anyDriverConnected() const;

  // Hands a frame to the connected driver (at most one per test), standing in for its capture
  // thread: safe against a driver being disconnected at the same time. False when no driver is
  // connected or the frame was not taken.
  bool DeliverFrame(const uint8_t* data, uint32_t size, uint32_t timeCaptured);
  // The device vanishes: the driver says so and stops delivering, as a V4L2 driver does on
  // ENODEV.
  void UnplugDevice();
  // The device is back: connects succeed again, and it can be unplugged again.
  void PlugBackIn();
  bool unplugged() const { return unplugged_; }

 private:
  friend class ScriptedCaptureDriver;
  mutable std::mutex mutex_;
  ScriptedCaptureDriver* driver_ = nullptr;
  std::atomic<bool> unplugged_{false};
};
