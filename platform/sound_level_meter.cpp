#include "platform/sound_level_meter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace {

constexpr uint64_t kNoLevel = ~uint64_t{0};  // two NaN patterns, which no measurement gives

float DecibelsOf(double ratio) {
  if (!(ratio > 0)) return kSilenceDb;
  return std::max(kSilenceDb, static_cast<float>(20.0 * std::log10(ratio)));
}

uint64_t PackLevel(SoundLevel level) {
  return (static_cast<uint64_t>(std::bit_cast<uint32_t>(level.PeakDb)) << 32) | std::bit_cast<uint32_t>(level.RmsDb);
}

SoundLevel UnpackLevel(uint64_t packed) {
  return {std::bit_cast<float>(static_cast<uint32_t>(packed >> 32)), std::bit_cast<float>(static_cast<uint32_t>(packed))};
}

}  // namespace

void SoundLevelMeter::Open(const WAVEFORMATEX& format) {
  format_ = format;
  // Only whole frames of 8 or 16-bit samples are measured; anything else leaves the meter empty.
  measurable_ = (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nChannels > 0 &&
                format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
  const long channels = std::max<long>(1, format.nChannels);
  windowSamples_ = std::max<long>(1, static_cast<long>(format.nSamplesPerSec) / 20 * channels);
  peak_ = 0;
  squares_ = 0;
  samples_ = 0;
  fullScale_.store(format.wBitsPerSample == 8 ? 128 : 32768);
  latest_.store(kNoLevel);
  loudest_.store(0);
  open_.store(true, std::memory_order_release);
}

void SoundLevelMeter::Close() {
  open_.store(false, std::memory_order_release);
  latest_.store(kNoLevel);
}

void SoundLevelMeter::Measure(const uint8_t* data, long frames) {
  if (!measurable_) return;
  const long samples = frames * format_.nChannels;
  const bool eightBit = format_.wBitsPerSample == 8;
  for (long i = 0; i < samples; ++i) {
    const int value = eightBit ? data[i] - 128 : static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const auto magnitude = static_cast<uint32_t>(std::abs(value));
    peak_ = std::max(peak_, magnitude);
    squares_ += static_cast<uint64_t>(static_cast<int64_t>(value) * value);
    if (++samples_ == windowSamples_) Publish();
  }
}

void SoundLevelMeter::Publish() {
  const double fullScale = fullScale_.load(std::memory_order_relaxed);
  const double rms = std::sqrt(static_cast<double>(squares_) / static_cast<double>(samples_));
  latest_.store(PackLevel({DecibelsOf(peak_ / fullScale), DecibelsOf(rms / fullScale)}), std::memory_order_relaxed);
  uint32_t loudest = loudest_.load(std::memory_order_relaxed);
  while (peak_ > loudest && !loudest_.compare_exchange_weak(loudest, peak_, std::memory_order_relaxed)) {
  }
  peak_ = 0;
  squares_ = 0;
  samples_ = 0;
}

std::optional<SoundLevel> SoundLevelMeter::Latest() const {
  if (!IsOpen()) return std::nullopt;
  const uint64_t packed = latest_.load(std::memory_order_relaxed);
  if (packed == kNoLevel) return std::nullopt;
  return UnpackLevel(packed);
}

float SoundLevelMeter::LoudestPeakDb() const {
  return DecibelsOf(loudest_.load(std::memory_order_relaxed) / static_cast<double>(fullScale_.load()));
}

SoundLevelMeter& RecordedSoundMeter(RecordedPart part) {
  static SoundLevelMeter meters[2];
  return meters[static_cast<int>(part)];
}
