#pragma once
// What a recording-source selection changes, as it was before: taken by SaveRecordingLevels and
// handed to RestoreRecordingSource by whoever holds the recording.

#include <string>
#include <vector>

// One endpoint's volume (per channel, 0..1 scalars) and mute.
struct SavedEndpoint {
  std::string Id;
  std::vector<double> Volumes;
  bool Muted = false;
};

struct SavedLevels {
  enum class Path { None, Mixer, Endpoint };
  Path SavedBy = Path::None;  // which path saved them, and so which one puts them back
  // -1 means nothing saved. On the mixer path both are line volumes (0..65535); on the
  // endpoint path MasterLevel is the speaker's volume in whole percent and WaveLevel is unused.
  int MasterLevel = -1;
  int WaveLevel = -1;
  // Endpoint path: the speaker, microphone and stereo mix exactly as they were, and the
  // default recording endpoint (empty when it could not be read).
  std::vector<SavedEndpoint> Endpoints;
  std::string DefaultCapture;
};
