#pragma once
// The level of the sound being recorded, for the meters of the window: the recording thread
// measures every buffer it reads (a compare and a multiply-add per sample) and publishes the peak
// and RMS of each twentieth of a second in one atomic word, which any thread reads.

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
  // A recording starts feeding the meter: earlier levels are forgotten. Called before the
  // recording thread runs.
  void Open(const WAVEFORMATEX& format);
  // The recording has ended; the last levels stay readable through LoudestPeakDb.
  void Close();
  // On the recording thread: `frames` frames of 8-bit unsigned or 16-bit little-endian PCM (any
  // other format is not measured).
  void Measure(const uint8_t* data, long frames);

  // The latest twentieth of a second measured; nullopt while nothing records into the meter or
  // before the first has been measured.
  std::optional<SoundLevel> Latest() const;
  bool IsOpen() const { return open_.load(std::memory_order_acquire); }
  // The loudest peak since the meter was opened; kSilenceDb when nothing was measured.
  float LoudestPeakDb() const;

 private:
  void Publish();

  // The recording thread's own; set by Open before that thread runs.
  WAVEFORMATEX format_;
  bool measurable_ = false;
  long windowSamples_ = 0;  // samples (of all channels) in a twentieth of a second
  uint32_t peak_ = 0;       // magnitudes in sample units
  uint64_t squares_ = 0;
  long samples_ = 0;

  std::atomic<uint64_t> latest_{~uint64_t{0}};  // two float bit patterns: peak dB high, RMS dB low
  std::atomic<uint32_t> loudest_{0};  // peak magnitude
  std::atomic<uint32_t> fullScale_{32768};
  std::atomic<bool> open_{false};
};

// What a recording is made of: the one source it records, or the two it mixes (the microphone
// first, the playback second).
enum class RecordedPart { First = 0, Second = 1 };

// The process-wide meters every wave-in recording feeds.
SoundLevelMeter& RecordedSoundMeter(RecordedPart part);
