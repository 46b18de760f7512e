#include "tests/devices/drifting_microphone.h"

#include <random>
#include <vector>

#include "devices/sound_timeline.h"

DriftResult SimulateDriftingMicrophone(double ppm, double seconds) {
  constexpr int kRate = 44100, kBlockAlign = 4, kFrames = 1024;
  const double cardRate = kRate * (1 + ppm * 1e-6);  // frames per second of real time
  const std::vector<uint8_t> buffer(static_cast<std::size_t>(kFrames) * kBlockAlign, 0);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> delay(0.0, 0.015);  // scheduling and server latency
  SoundTimeline timeline(kRate, kBlockAlign, 0);
  const int64_t bootUs = 1000000000;  // the monotonic clock does not start at 0
  int64_t recorded = 0, placed = 0;
  double realEnd = 0;
  for (int64_t index = 0; static_cast<double>(recorded) / kRate < seconds; ++index) {
    recorded += kFrames;
    realEnd = static_cast<double>(recorded) / cardRate;
    // The first buffers come in a burst, late.
    const double late = index < 10 ? 0.05 : delay(random);
    const auto stampUs = bootUs + static_cast<int64_t>((realEnd + late) * 1e6);
    placed += static_cast<int64_t>(timeline.Place(buffer.data(), static_cast<uint32_t>(buffer.size()), 0, stampUs).size()) / kBlockAlign;
  }
  return {(static_cast<double>(recorded) / kRate - realEnd) * 1000, (static_cast<double>(placed) / kRate - realEnd) * 1000};
}
