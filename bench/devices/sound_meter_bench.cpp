// The level meters' cost on the recording thread: ten minutes of 48 kHz stereo 16-bit sound
// measured in the 1024-frame pieces a device returns, as a share of one core in real time. For
// scale: a plain copy of the same bytes, and the ffmpeg tool's volumedetect filter (peak and mean
// level) reading the same sound from a file.
#include "bench/cpu_time.h"
#include "platform/sound_level_meter.h"

#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

// At 48 kHz stereo 16-bit each frame is 4 bytes, so the 600 seconds come to 10 rounds of one
// minute. Each round is fed in 1024-frame pieces.
constexpr uint32_t kRate = 48000;
constexpr uint16_t kChannels = 2;
constexpr double kSeconds = 600;
constexpr long kPieceFrames = 1024;

// Interleaved little-endian samples: a 440 Hz sine of amplitude 3000 plus noise from a linear
// congruential generator. noise >> 24 gives 0..255, so the noise is -128..127 and the sum stays
// within ±3128, inside int16. i / kChannels is the frame index, so both channels of a frame share
// the sine phase but get different noise.
std::vector<uint8_t> ToneWithNoise(long frames) {
  std::vector<uint8_t> bytes(static_cast<size_t>(frames) * kChannels * 2);
  uint32_t noise = 1;
  for (long i = 0; i < frames * kChannels; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double value = 3000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i / kChannels) / kRate) +
                        static_cast<double>(noise >> 24) - 128;
    // Rounding to int16 and then reinterpreting as uint16 keeps the two's-complement bits, so -1
    // is written as 0xff 0xff, low byte first.
    const auto sample = static_cast<uint16_t>(static_cast<int16_t>(std::lround(value)));
    bytes[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(sample & 0xff);
    bytes[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(sample >> 8);
  }
  return bytes;
}

}  // namespace

int main() {
  WAVEFORMATEX format;
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nSamplesPerSec = kRate;
  format.nChannels = kChannels;
  format.wBitsPerSample = 16;
  format.nBlockAlign = kChannels * 2;
  format.nAvgBytesPerSec = kRate * format.nBlockAlign;

  // One minute of sound, measured ten times over.
  const long minuteFrames = static_cast<long>(kRate) * 60;
  const std::vector<uint8_t> sound = ToneWithNoise(minuteFrames);
  // 600 / 60 = 10 passes over the same minute.
  const int rounds = static_cast<int>(kSeconds / 60);

  SoundLevelMeter meter;
  SoundLevelAccumulator accumulator(format, meter);
  double before = CpuSeconds();
  for (int round = 0; round < rounds; ++round) {
    // A minute is 2,880,000 frames, which is 2812 full pieces and one last piece of 512 frames;
    // the min cuts that last piece to size.
    for (long done = 0; done < minuteFrames; done += kPieceFrames) {
      // The byte offset is the frame count times 4, so done = 1024 starts at byte 4096.
      accumulator.Measure(sound.data() + done * format.nBlockAlign, std::min(kPieceFrames, minuteFrames - done));
    }
  }
  const double meterSeconds = CpuSeconds() - before;
  // If the meter holds no reading, the peak and RMS in the summary print as 0.
  const auto level = meter.Latest();

  std::vector<uint8_t> copy(static_cast<size_t>(kPieceFrames) * format.nBlockAlign);
  before = CpuSeconds();
  unsigned checksum = 0;
  for (int round = 0; round < rounds; ++round) {
    for (long done = 0; done < minuteFrames; done += kPieceFrames) {
      const long frames = std::min(kPieceFrames, minuteFrames - done);
      std::memcpy(copy.data(), sound.data() + done * format.nBlockAlign, static_cast<size_t>(frames) * format.nBlockAlign);
      // Adding the first byte of each piece into a checksum that is printed keeps the copies from
      // being dropped as unused work.
      checksum += copy[0];
    }
  }
  const double copySeconds = CpuSeconds() - before;

  QTemporaryDir folder;
  // The minute is written as raw s16le. -stream_loop rounds - 1, that is 9, makes ffmpeg read it
  // 10 times, matching the meter's ten minutes.
  const QString raw = folder.filePath("minute.s16");
  std::ofstream(raw.toStdString(), std::ios::binary).write(reinterpret_cast<const char*>(sound.data()),
                                                          static_cast<std::streamsize>(sound.size()));
  // The same ten minutes: the file read ten times over.
  const double ffmpegSeconds = FfmpegCpuSeconds({"-nostdin", "-loglevel", "error", "-stream_loop", QString::number(rounds - 1),
                                                 "-f", "s16le", "-ar", QString::number(kRate), "-ac", "2", "-i", raw,
                                                 "-af", "volumedetect", "-f", "null", "-"});

  std::printf("%.0f s of %u Hz stereo 16-bit sound, in pieces of %ld frames (last level: peak %.1f dBFS, RMS %.1f dBFS)\n",
              kSeconds, kRate, kPieceFrames, level ? level->PeakDb : 0.0f, level ? level->RmsDb : 0.0f);
  std::printf("%-28s %10s %16s\n", "", "CPU (s)", "share of a core");
  // The share of a core is CPU seconds over 600 seconds of sound; 0.6 s of CPU is 0.1 %.
  std::printf("%-28s %10.3f %15.4f%%\n", "level meter", meterSeconds, 100 * meterSeconds / kSeconds);
  std::printf("%-28s %10.3f %15.4f%%\n", "plain copy of the bytes", copySeconds, 100 * copySeconds / kSeconds);
  std::printf("%-28s %10.3f %15.4f%%\n", "ffmpeg -af volumedetect", ffmpegSeconds, 100 * ffmpegSeconds / kSeconds);
  // Each ratio prints 0 when its denominator is 0, instead of dividing by zero.
  std::printf("meter / copy: %.1f   meter / ffmpeg volumedetect: %.2f   (checksum %u)\n",
              copySeconds > 0 ? meterSeconds / copySeconds : 0.0, ffmpegSeconds > 0 ? meterSeconds / ffmpegSeconds : 0.0,
              checksum);
  return 0;
}
