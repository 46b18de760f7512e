/*
 * Synthesizes the test tone. The constructor precomputes one repeating stretch of samples. Read
 * waits until the real time of the requested frames has passed, counted from the first Read after
 * construction or Stop, then copies samples out of that stretch; Interrupt ends a waiting Read
 * early with 0 frames.
 */
#include "platform/sim/tone_wave_in.h"

#include <cmath>
#include <cstring>
#include <numeric>
#include <numbers>

namespace {
constexpr double Amplitude = 0.5;  // of full scale
}

bool ToneSource::Supports(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM &&
         (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nChannels >= 1 &&
         format.nChannels <= 8 && format.nSamplesPerSec >= 8000 && format.nSamplesPerSec <= 192000 &&
         format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

ToneSource::ToneSource(const WAVEFORMATEX& format) : format_(format) {
  const auto rate = static_cast<int>(format.nSamplesPerSec);
  // At 44100 Hz the gcd with 440 is 20, so 2205 frames hold exactly 22 cycles; 48000 Hz gives 1200
  // frames and 11 cycles.
  const int frames = rate / std::gcd(rate, FrequencyHz);
  const double step = 2 * std::numbers::pi * FrequencyHz / rate;
  period_.reserve(static_cast<size_t>(frames) * 2);
  for (int frame = 0; frame < frames; ++frame) {
    const double value = Amplitude * std::sin(step * frame);
    if (format.wBitsPerSample == 8) {
      // 8-bit PCM is unsigned around 128; 16-bit is signed and stored low byte first.
      period_.push_back(static_cast<uint8_t>(std::lround(128 + 127 * value)));
    } else {
      const auto sample = static_cast<int16_t>(std::lround(32767 * value));
      period_.push_back(static_cast<uint8_t>(sample & 0xff));
      period_.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
    }
  }
}

long ToneSource::Read(uint8_t* data, long frames) {
  using Clock = std::chrono::steady_clock;
  {
    std::unique_lock lock(mutex_);
    if (!running_) {
      running_ = true;
      start_ = Clock::now();
      framesDelivered_ = 0;
    }
    // The sound of these frames exists only once their time has passed.
    const auto due = start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                  static_cast<double>(framesDelivered_ + frames) / format_.nSamplesPerSec));
    if (interrupted_.wait_until(lock, due, [this] { return interruptPending_; })) {
      interruptPending_ = false;
      return 0;
    }
  }
  Synthesize(data, frames);
  framesDelivered_ += frames;
  return frames;
}

void ToneSource::Synthesize(uint8_t* data, long frames) {
  const size_t bytes = format_.wBitsPerSample / 8;
  const size_t periodFrames = period_.size() / bytes;
  size_t at = static_cast<size_t>(framesDelivered_) % periodFrames;
  for (long frame = 0; frame < frames; ++frame) {
    for (int channel = 0; channel < format_.nChannels; ++channel, data += bytes)
      std::memcpy(data, &period_[at * bytes], bytes);
    if (++at == periodFrames) at = 0;
  }
}

void ToneSource::Interrupt() {
  std::lock_guard lock(mutex_);
  interruptPending_ = true;
  interrupted_.notify_all();
}

void ToneSource::Stop() {
  std::lock_guard lock(mutex_);
  running_ = false;
  // Clearing running_ restarts the clock and the frame count on the next Read.
  interruptPending_ = false;
}
