#pragma once
// What a recording holds, found by decoding every frame of it.

extern "C" {
#include <libavutil/rational.h>
}

#include <filesystem>
#include <optional>
#include <vector>

struct RecordingContents {
  int videoFrames = 0;
  int width = 0;
  int height = 0;
  int changedFrames = 0;       // frames whose picture differs visibly from the one before
  // Per decoded picture, in order: its mean luma, and whether it differs visibly from the one before.
  std::vector<double> frameLuma;
  std::vector<bool> frameChanged;
  AVRational frameRate{0, 1};  // the video stream's average rate, as the container gives it
  // Mean absolute difference between horizontally neighbouring luma samples of the last picture:
  // high for a one-pixel pattern kept at its size, low once it has been scaled up or blurred.
  double neighbourContrast = 0;
  double audioSeconds = 0;     // decoded sound
  double audioRms = 0;         // of the first channel, full scale 1.0
  double audioFrequency = 0;   // from the zero crossings of the first channel where it sounds, in Hz
  bool decodeErrors = false;
  std::vector<float> audioSamples;  // the first channel, decoded
  int audioRate = 0;
};

// The amplitude (full scale 1.0) of a tone of `hz` in the decoded sound, past its first half second.
double ToneAmplitude(const RecordingContents& contents, double hz);

// nullopt when the file cannot be opened as a media file.
std::optional<RecordingContents> ProbeRecording(const std::filesystem::path& file);
