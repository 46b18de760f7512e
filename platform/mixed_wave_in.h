#pragma once
// Two sound sources recorded together and summed into one: the microphone and the playback
// (a sound server's monitor of the output). Each is halved before the sum, which leaves the
// headroom for both at full scale, so the sum never clips. Both start together and are read
// frame for frame, so they stay in step.

#include <memory>
#include <vector>

#include "platform/sound_level_meter.h"
#include "platform/wave_in_thread.h"

class MixedSource : public WaveInSource {
 public:
  MixedSource(const WAVEFORMATEX& format, std::unique_ptr<WaveInSource> first, std::unique_ptr<WaveInSource> second);

  long Read(uint8_t* data, long frames) override;
  void Interrupt() override;
  void Stop() override;
  uint32_t TakeLostFrames() override;
  // The microphone and the playback have a meter each, measured before they are summed.
  bool MeasuresItself() const override { return true; }

  // Sums `frames` frames of `other` into `data`, each halved (8-bit unsigned or 16-bit little-endian).
  static void MixInto(uint8_t* data, const uint8_t* other, long frames, const WAVEFORMATEX& format);

 private:
  const WAVEFORMATEX format_;
  const std::unique_ptr<WaveInSource> first_;
  const std::unique_ptr<WaveInSource> second_;
  std::vector<uint8_t> secondFrames_;
  SoundLevelAccumulator firstLevel_;
  SoundLevelAccumulator secondLevel_;
  bool started_ = false;
};
