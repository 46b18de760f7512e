#pragma once
// A simulated microphone whose sound card clock runs a given number of ppm fast (or slow, when
// negative) against the system clock, delivering buffers late by a varying delay as a real one
// does, fed through a SoundTimeline faster than real time.

#include <cstdint>

struct DriftResult {
  double UncorrectedOffsetMs;  // sound time by sample count minus real time, as if nothing corrected it
  double CorrectedOffsetMs;    // the same for the sound the timeline placed
};

// `seconds` of 44.1 kHz stereo sound in buffers of 1024 frames.
DriftResult SimulateDriftingMicrophone(double ppm, double seconds);
