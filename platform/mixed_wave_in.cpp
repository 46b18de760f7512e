/*
 * Reads two sources frame for frame, meters each, and averages them into the caller's buffer. The
 * first Read starts the second source with an empty read; each Read then takes from the second as
 * many frames as the first returned, fills any shortfall with silence and mixes. Stop clears the
 * started flag, so the next Read starts the second source again.
 */
#include "platform/mixed_wave_in.h"

#include <algorithm>

MixedSource::MixedSource(const WAVEFORMATEX& format, std::unique_ptr<WaveInSource> first,
                         std::unique_ptr<WaveInSource> second)
    : format_(format),
      first_(std::move(first)),
      second_(std::move(second)),
      firstLevel_(format, RecordedSoundMeter(RecordedPart::First)),
      secondLevel_(format, RecordedSoundMeter(RecordedPart::Second)) {}

long MixedSource::Read(uint8_t* data, long frames) {
  if (!started_) {
    // An empty read starts the second source now, not one buffer after the first.
    if (second_->Read(data, 0) < 0) return -1;
    started_ = true;
  }
  // The first source sets the frame count; zero or an error is passed on unmixed.
  const long got = first_->Read(data, frames);
  if (got <= 0) return got;
  const std::size_t blockAlign = format_.nBlockAlign;
  secondFrames_.resize(static_cast<std::size_t>(got) * blockAlign);
  long done = 0;
  while (done < got) {
    const long more = second_->Read(secondFrames_.data() + static_cast<std::size_t>(done) * blockAlign, got - done);
    if (more < 0) return -1;
    if (more == 0) break;  // interrupted: the rest is the first source alone
    done += more;
  }
  // Silence is 0x80 for 8-bit unsigned samples and 0 for 16-bit signed ones.
  std::fill(secondFrames_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(done) * blockAlign),
            secondFrames_.end(), format_.wBitsPerSample == 8 ? 0x80 : 0);
  firstLevel_.Measure(data, got);
  secondLevel_.Measure(secondFrames_.data(), got);
  MixInto(data, secondFrames_.data(), got, format_);
  return got;
}

void MixedSource::MixInto(uint8_t* data, const uint8_t* other, long frames, const WAVEFORMATEX& format) {
  const long samples = frames * format.nChannels;
  if (format.wBitsPerSample == 8) {
    for (long i = 0; i < samples; ++i) {
      // Each sample is centred, averaged and recentred: 200 and 100 give 128 + (72 - 28)/2 = 150.
      data[i] = static_cast<uint8_t>(128 + ((data[i] - 128) + (other[i] - 128)) / 2);
    }
    return;
  }
  for (long i = 0; i < samples; ++i) {
    const auto a = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    const auto b = static_cast<int16_t>(other[2 * i] | (other[2 * i + 1] << 8));
    // The sum is taken in int, so 30000 + 30000 averages to 30000 without overflow.
    const auto sum = static_cast<uint16_t>(static_cast<int16_t>((a + b) / 2));
    data[2 * i] = static_cast<uint8_t>(sum & 0xff);
    data[2 * i + 1] = static_cast<uint8_t>(sum >> 8);
  }
}

void MixedSource::Interrupt() {
  // Both sources are interrupted so neither read stays blocked.
  first_->Interrupt();
  second_->Interrupt();
}

void MixedSource::Stop() {
  first_->Stop();
  second_->Stop();
  started_ = false;
}

// A loss in either stream is a loss of the mix.
uint32_t MixedSource::TakeLostFrames() { return std::max(first_->TakeLostFrames(), second_->TakeLostFrames()); }
