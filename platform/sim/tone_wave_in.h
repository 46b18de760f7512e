#pragma once
// The test microphone: a 440 Hz sine tone in 8- or 16-bit PCM, delivered at the real rate.

#include "platform/wave_in_thread.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

class ToneSource : public WaveInSource {
 public:
  static constexpr int FrequencyHz = 440;
  static bool Supports(const WAVEFORMATEX& format);

  explicit ToneSource(const WAVEFORMATEX& format);
  long Read(uint8_t* data, long frames) override;
  void Interrupt() override;
  void Stop() override;

 private:
  void Synthesize(uint8_t* data, long frames);

  const WAVEFORMATEX format_;
  // One period of the tone, one channel's sample per frame: the tone repeats after a whole
  // number of frames, so no sine is worked out while recording.
  std::vector<uint8_t> period_;
  std::mutex mutex_;
  std::condition_variable interrupted_;
  bool interruptPending_ = false;
  bool running_ = false;
  std::chrono::steady_clock::time_point start_;
  int64_t framesDelivered_ = 0;
};
