// Sound against pictures over a long recording: a microphone whose clock runs fast or slow by
// a given number of ppm, simulated faster than real time. Prints the offset between sound and
// real time (the pictures' clock) at the end, with the sound timed by its sample count alone
// and with the capture-clock correction.
#include <cstdio>
#include <initializer_list>

#include "tests/devices/drifting_microphone.h"

int main() {
  constexpr double kMinutes = 10;
  std::printf("%-8s %-9s %22s %22s\n", "ppm", "minutes", "by sample count (ms)", "corrected (ms)");
  for (double ppm : {300.0, -300.0, 100.0, 0.0}) {
    const DriftResult result = SimulateDriftingMicrophone(ppm, kMinutes * 60);
    std::printf("%-8.0f %-9.0f %22.1f %22.1f\n", ppm, kMinutes, result.UncorrectedOffsetMs, result.CorrectedOffsetMs);
  }
  const DriftResult hours = SimulateDriftingMicrophone(300, 3 * 3600);
  std::printf("%-8.0f %-9.0f %22.1f %22.1f\n", 300.0, 180.0, hours.UncorrectedOffsetMs, hours.CorrectedOffsetMs);
  return 0;
}
