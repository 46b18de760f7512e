// The level meters: what they read for known signals, fed in the odd-sized pieces a device
// returns, how a twentieth of a second is published and forgotten, and which meters a recording
// feeds (one source, or the two parts of a mix measured before they are summed).

#include "platform/mixed_wave_in.h"
#include "platform/sim/scripted_wave_in.h"
#include "platform/sound_level_meter.h"
#include "platform/wave_in_thread.h"
#include "tests/devices/device_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// `seconds` of a sine at `levelDb` dBFS peak in every channel (silence below -150).
std::vector<uint8_t> Sine(const WAVEFORMATEX& format, double frequency, double levelDb, double seconds) {
  const auto frames = static_cast<long>(format.nSamplesPerSec * seconds);
  const double amplitude = levelDb < -150 ? 0 : std::pow(10.0, levelDb / 20);
  std::vector<uint8_t> bytes;
  for (long i = 0; i < frames; ++i) {
    const double value = amplitude * std::sin(2 * std::numbers::pi * frequency * i / format.nSamplesPerSec);
    for (int channel = 0; channel < format.nChannels; ++channel) {
      if (format.wBitsPerSample == 8) {
        bytes.push_back(static_cast<uint8_t>(std::lround(128 + 127 * value)));
      } else {
        const auto sample = static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767 * value)));
        bytes.push_back(static_cast<uint8_t>(sample & 0xff));
        bytes.push_back(static_cast<uint8_t>(sample >> 8));
      }
    }
  }
  return bytes;
}

// Measures in pieces of 333 frames, which never line up with the twentieths of a second.
void FeedInPieces(SoundLevelAccumulator& level, const WAVEFORMATEX& format, const std::vector<uint8_t>& bytes) {
  const long frames = static_cast<long>(bytes.size() / format.nBlockAlign);
  for (long done = 0; done < frames; done += 333) {
    level.Measure(bytes.data() + done * format.nBlockAlign, std::min<long>(333, frames - done));
  }
}

TEST(SoundLevelMeter, ReadsThePeakAndTheRmsOfKnownSignals) {
  struct Case {
    const char* name;
    WAVEFORMATEX format;
    double levelDb;  // the sine's peak
    float peakDb;
    float rmsDb;
    float tolerance;
  };
  const Case cases[] = {
      {"-20 dBFS at 48 kHz stereo", PcmFormat(2, 48000, 16), -20, -20.0f, -23.0f, 0.1f},
      {"-20 dBFS at 44.1 kHz mono", PcmFormat(1, 44100, 16), -20, -20.0f, -23.0f, 0.1f},
      {"full scale", PcmFormat(2, 48000, 16), 0, 0.0f, -3.0f, 0.1f},
      {"-6 dBFS in 8 bits", PcmFormat(2, 22050, 8), -6, -6.0f, -9.0f, 0.3f},
      {"-70 dBFS, below the warnings' floor", PcmFormat(2, 48000, 16), -70, -70.0f, -73.0f, 1.0f},
      {"silence", PcmFormat(2, 48000, 16), -200, kSilenceDb, kSilenceDb, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundLevelMeter meter;
    SoundLevelAccumulator level(c.format, meter);
    FeedInPieces(level, c.format, Sine(c.format, 440, c.levelDb, 0.5));
    const auto read = meter.Latest();
    ASSERT_TRUE(read.has_value());
    EXPECT_NEAR(read->PeakDb, c.peakDb, c.tolerance);
    EXPECT_NEAR(read->RmsDb, c.rmsDb, c.tolerance);
    EXPECT_NEAR(meter.LoudestPeakDb(), c.peakDb, c.tolerance);
  }
}

TEST(SoundLevelMeter, PublishesEachTwentiethOfASecondAndForgetsAtTheNextOpen) {
  const WAVEFORMATEX format = PcmFormat(2, 48000, 16);
  SoundLevelMeter meter;
  EXPECT_FALSE(meter.Latest().has_value());
  {
    SoundLevelAccumulator level(format, meter);
    // Less than a twentieth of a second is not a level yet.
    FeedInPieces(level, format, Sine(format, 440, -10, 0.04));
    EXPECT_FALSE(meter.Latest().has_value());
    FeedInPieces(level, format, Sine(format, 440, -10, 0.5));
    FeedInPieces(level, format, Sine(format, 440, -40, 0.2));
    // The latest level is the quiet sound; the loud one stays the loudest.
    ASSERT_TRUE(meter.Latest().has_value());
    EXPECT_NEAR(meter.Latest()->PeakDb, -40.0f, 0.5f);
    EXPECT_NEAR(meter.LoudestPeakDb(), -10.0f, 0.1f);
  }
  EXPECT_FALSE(meter.IsOpen());
  EXPECT_FALSE(meter.Latest().has_value());
  EXPECT_NEAR(meter.LoudestPeakDb(), -10.0f, 0.1f);  // read after the recording ended

  // A format it cannot read (here 24-bit) is not measured, rather than read past its frames.
  const WAVEFORMATEX wide = PcmFormat(2, 48000, 24);
  SoundLevelAccumulator level(wide, meter);
  EXPECT_TRUE(meter.IsOpen());
  EXPECT_EQ(meter.LoudestPeakDb(), kSilenceDb);
  const std::vector<uint8_t> loud(48000 * wide.nBlockAlign, 0x7f);
  level.Measure(loud.data(), 48000);
  EXPECT_FALSE(meter.Latest().has_value());
}

// A capture opens the meters of the sources it is made of and closes them when it ends; a mix
// measures the microphone and the playback each on its own, before they are halved and summed.
TEST(SoundLevelMeter, EachSourceOfACaptureFeedsAMeterOfItsOwn) {
  const WAVEFORMATEX format = PcmFormat(2, 44100, 16);
  struct Case {
    const char* name;
    bool mixed;
  };
  for (const Case c : {Case{"one source", false}, Case{"microphone and playback", true}}) {
    SCOPED_TRACE(c.name);
    auto microphone = std::make_unique<ScriptedWaveInSource>();
    auto playback = std::make_unique<ScriptedWaveInSource>();
    microphone->Push(Sine(format, 440, -20, 0.3));
    playback->Push(Sine(format, 1000, -30, 0.3));
    std::unique_ptr<WaveInSource> source;
    if (c.mixed) {
      source = std::make_unique<MixedSource>(format, std::move(microphone), std::move(playback));
    } else {
      source = std::move(microphone);
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(format.nAvgBytesPerSec) / 5);
    WAVEHDR header;
    header.lpData = buffer.data();
    header.dwBufferLength = static_cast<uint32_t>(buffer.size());
    std::mutex mutex;
    std::condition_variable filled;
    bool done = false;
    auto device = std::make_unique<ThreadedWaveIn>(
        format,
        [&](WaveInMessage message, WAVEHDR*) {
          if (message != WaveInMessage::Data) return;
          std::lock_guard lock(mutex);
          done = true;
          filled.notify_all();
        },
        std::move(source));
    EXPECT_TRUE(RecordedSoundMeter(RecordedPart::First).IsOpen());
    EXPECT_EQ(RecordedSoundMeter(RecordedPart::Second).IsOpen(), c.mixed);
    ASSERT_EQ(device->PrepareHeader(&header), MMSYSERR_NOERROR);
    ASSERT_EQ(device->AddBuffer(&header), MMSYSERR_NOERROR);
    ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(filled.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
    }
    const auto first = RecordedSoundMeter(RecordedPart::First).Latest();
    ASSERT_TRUE(first.has_value());
    EXPECT_NEAR(first->PeakDb, -20.0f, 0.2f);  // the microphone alone, not the halved mix
    if (c.mixed) {
      const auto second = RecordedSoundMeter(RecordedPart::Second).Latest();
      ASSERT_TRUE(second.has_value());
      EXPECT_NEAR(second->PeakDb, -30.0f, 0.2f);
    }
    device.reset();
    EXPECT_FALSE(RecordedSoundMeter(RecordedPart::First).IsOpen());
    EXPECT_FALSE(RecordedSoundMeter(RecordedPart::Second).IsOpen());
  }
}

}  // namespace
