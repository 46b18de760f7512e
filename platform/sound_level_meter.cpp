/*
 * Measures the recorded sound and shares its level across threads. A SoundLevelAccumulator on the
 * recording thread sums each sample's magnitude and square, and once per twentieth of a second
 * passes the peak and RMS to its SoundLevelMeter. The meter holds the latest pair in one 64-bit
 * atomic word and the loudest peak in an atomic float, so any thread reads them without locking.
 * The accumulator opens its meter when constructed and closes it when destroyed, so a meter
 * reports levels only while some accumulator feeds it.
 */
#include "platform/sound_level_meter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

namespace {

// Latest reads this word as "nothing measured yet", so it is stored on Open and on Close.
constexpr uint64_t kNoLevel = ~uint64_t{0};  // two NaN patterns, which no measurement gives

// The negated test also sends NaN to silence. Results are clamped below: a ratio of 0.5 gives
// about -6.02 dB, while 1e-7 would give -140 and becomes -120.
float DecibelsOf(double ratio) {
  if (!(ratio > 0)) return kSilenceDb;
  return std::max(kSilenceDb, static_cast<float>(20.0 * std::log10(ratio)));
}

uint64_t PackLevel(SoundLevel level) {
  // Peak goes in the high half and RMS in the low half, so one store publishes both and a reader
  // never pairs one window's peak with another's RMS.
  return (static_cast<uint64_t>(std::bit_cast<uint32_t>(level.PeakDb)) << 32) | std::bit_cast<uint32_t>(level.RmsDb);
}

SoundLevel UnpackLevel(uint64_t packed) {
  return {std::bit_cast<float>(static_cast<uint32_t>(packed >> 32)), std::bit_cast<float>(static_cast<uint32_t>(packed))};
}

bool Measurable(const WAVEFORMATEX& format) {
  // Measure reads samples as a tight interleave, so block align must equal channels times bytes
  // per sample; for 16-bit stereo that is 4.
  return (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nChannels > 0 &&
         format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

}  // namespace

void SoundLevelMeter::Open() {
  latest_.store(kNoLevel);
  loudest_.store(kSilenceDb);
  // The release store comes after the resets, so a reader whose acquire in IsOpen sees true also
  // sees the cleared level and loudest peak.
  open_.store(true, std::memory_order_release);
}

void SoundLevelMeter::Close() {
  open_.store(false, std::memory_order_release);
  latest_.store(kNoLevel);
}

void SoundLevelMeter::Publish(SoundLevel level) {
  latest_.store(PackLevel(level), std::memory_order_relaxed);
  float loudest = loudest_.load(std::memory_order_relaxed);
  // The loudest peak only rises. A failed or spurious compare_exchange_weak reloads `loudest`, and
  // the loop checks the peak again.
  while (level.PeakDb > loudest && !loudest_.compare_exchange_weak(loudest, level.PeakDb, std::memory_order_relaxed)) {
  }
}

std::optional<SoundLevel> SoundLevelMeter::Latest() const {
  if (!IsOpen()) return std::nullopt;
  const uint64_t packed = latest_.load(std::memory_order_relaxed);
  if (packed == kNoLevel) return std::nullopt;
  return UnpackLevel(packed);
}

SoundLevelAccumulator::SoundLevelAccumulator(const WAVEFORMATEX& format, SoundLevelMeter& meter)
    : meter_(meter),
      eightBit_(format.wBitsPerSample == 8),
      measurable_(Measurable(format)),
      channels_(std::max<long>(1, format.nChannels)),
      windowSamples_(std::max<long>(1, static_cast<long>(format.nSamplesPerSec) / 20 * channels_)),
      fullScale_(eightBit_ ? 128.0 : 32768.0) {
  meter_.Open();
}

SoundLevelAccumulator::~SoundLevelAccumulator() { meter_.Close(); }

void SoundLevelAccumulator::Measure(const uint8_t* data, long frames) {
  if (!measurable_) return;
  const long samples = frames * channels_;
  for (long i = 0; i < samples; ++i) {
    // Eight-bit samples are unsigned and centred on 128. Sixteen-bit ones are built from two
    // little-endian bytes and made signed through int16_t. `i` counts samples of all channels.
    const int value = eightBit_ ? data[i] - 128 : static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    peak_ = std::max(peak_, static_cast<uint32_t>(std::abs(value)));
    squares_ += static_cast<uint64_t>(static_cast<int64_t>(value) * value);
    // The sums carry over between Measure calls, so a window may span several buffers.
    if (++samples_ == windowSamples_) Publish();
  }
}

void SoundLevelAccumulator::Publish() {
  // `samples_` equals `windowSamples_` here, so it is never zero.
  const double rms = std::sqrt(static_cast<double>(squares_) / static_cast<double>(samples_));
  meter_.Publish({DecibelsOf(peak_ / fullScale_), DecibelsOf(rms / fullScale_)});
  peak_ = 0;
  squares_ = 0;
  samples_ = 0;
}

SoundLevelMeter& RecordedSoundMeter(RecordedPart part) {
  // There is one meter per RecordedPart value, indexed by the enum's number.
  static SoundLevelMeter meters[2];
  return meters[static_cast<int>(part)];
}
