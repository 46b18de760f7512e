#pragma once
// The level of the sound being recorded, for the meters of the window. A recording thread keeps
// running sums of the sound it reads (a compare and a multiply-add per sample, SoundLevelAccumulator)
// and publishes the peak and RMS of each twentieth of a second into a meter, whose atomic words
// any thread reads (SoundLevelMeter).

#include "platform/wave_in.h"

#include <atomic>
#include <cstdint>
#include <optional>

// In dBFS: 0 is full scale, a sine at full scale has an RMS of -3; silence is kSilenceDb.
struct SoundLevel {
  float PeakDb = 0;
  float RmsDb = 0;
};

inline constexpr float kSilenceDb = -120.0f;

class SoundLevelMeter {
 public:
  // A recording starts feeding the meter: earlier levels are forgotten.
  void Open();
  // The recording has ended; the loudest peak stays readable.
  void Close();
  void Publish(SoundLevel level);

  // The latest twentieth of a second measured; nullopt while nothing records into the meter or
  // before the first has been measured.
  std::optional<SoundLevel> Latest() const;
  bool IsOpen() const { return open_.load(std::memory_order_acquire); }
  // The loudest peak since the meter was opened; kSilenceDb when nothing was measured.
  float LoudestPeakDb() const { return loudest_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> latest_{~uint64_t{0}};  // two float bit patterns: peak dB high, RMS dB low
  std::atomic<float> loudest_{kSilenceDb};
  std::atomic<bool> open_{false};
};

// The running sums of one source's sound, on the thread that records it. Opens its meter when
// made and closes it when it goes.
class SoundLevelAccumulator {
 public:
  SoundLevelAccumulator(const WAVEFORMATEX& format, SoundLevelMeter& meter);
  ~SoundLevelAccumulator();
  SoundLevelAccumulator(const SoundLevelAccumulator&) = delete;
  SoundLevelAccumulator& operator=(const SoundLevelAccumulator&) = delete;

  // `frames` frames of 8-bit unsigned or 16-bit little-endian PCM; any other format is not
  // measured.
  void Measure(const uint8_t* data, long frames);

 private:
  void Publish();

  SoundLevelMeter& meter_;
  const bool eightBit_;
  const bool measurable_;
  const long channels_;
  const long windowSamples_;  // samples (of all channels) in a twentieth of a second
  const double fullScale_;
  uint32_t peak_ = 0;  // magnitudes in sample units
  uint64_t squares_ = 0;
  long samples_ = 0;
};

// What a recording is made of: the one source it records, or the two it mixes (the microphone
// first, the playback second).
enum class RecordedPart { First = 0, Second = 1 };

// The process-wide meters every wave-in recording feeds.
SoundLevelMeter& RecordedSoundMeter(RecordedPart part);
