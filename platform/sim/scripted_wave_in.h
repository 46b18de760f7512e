#pragma once
// Wave-in devices for tests: every call can be made to fail, the sound is what the test pushes,
// and the device can close by itself. Buffers cycle through the same callback thread as the real
// backends.

#include "platform/wave_in_thread.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

class ScriptedWaveInSource : public WaveInSource {
 public:
  long Read(uint8_t* data, long frames) override;
  void Interrupt() override;
  void Stop() override {}
  uint32_t TakeLostFrames() override;
  int64_t CaptureClockUs() override;

  // Sound the device records next, as raw bytes of the opened format.
  void Push(const std::vector<uint8_t>& bytes);
  // The device disappears: the pending Read reports it lost.
  void Unplug();
  // An overrun after the sound pushed so far: the pending Read returns what it has and then
  // reports `frames` lost.
  void Overrun(uint32_t frames);
  // The device's clock from now on, in microseconds (0, the start, means it keeps no time).
  void SetClock(int64_t microseconds);
  // Whether the device's thread is waiting in Read for sound right now.
  bool ReaderWaiting();

  uint16_t blockAlign = 4;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<uint8_t> pending_;
  bool interruptPending_ = false;
  bool unplugged_ = false;
  bool readerWaiting_ = false;
  uint32_t lostFrames_ = 0;
  size_t bytesBeforeLoss_ = 0;  // pending sound that was recorded before the loss
  bool lossPending_ = false;
  int64_t clockUs_ = 0;
};

class ScriptedWaveInSystem : public IWaveInSystem {
 public:
  struct Failures {
    MMRESULT query = MMSYSERR_NOERROR;
    MMRESULT open = MMSYSERR_NOERROR;
    MMRESULT prepare = MMSYSERR_NOERROR;
    MMRESULT start = MMSYSERR_NOERROR;
    int addBufferFailsFromCall = 0;  // the N-th AddBuffer and all later ones fail (0: never)
  };

  int deviceCount = 1;
  Failures failures;

  int DeviceCount() override { return deviceCount; }
  MMRESULT QueryFormat(int deviceId, const WAVEFORMATEX& format) override;
  MMRESULT Open(int deviceId, const WAVEFORMATEX& format, WaveInCallback callback,
                std::unique_ptr<IWaveIn>* device) override;

  // Observations of the test.
  int lastDeviceId = -99;
  WAVEFORMATEX lastFormat;
  std::vector<uint32_t> addedBufferLengths;
  std::atomic<int> addBufferCalls{0};
  std::atomic<int> resetCalls{0};
  std::atomic<int> closeCalls{0};

  // The source of the device opened last; valid while that device is open.
  ScriptedWaveInSource* source() { return source_.load(); }

 private:
  friend class ScriptedWaveIn;
  std::atomic<ScriptedWaveInSource*> source_{nullptr};
};
