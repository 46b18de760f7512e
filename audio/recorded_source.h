#pragma once
// How the sound server hears the input a recording takes its sound from: the default input,
// which the recording-source selection has made the chosen microphone or the monitor of the
// output, and which is also the microphone of a mix.

#include <optional>
#include <string>

struct RecordedSourceState {
  std::string Description;  // the input's name as the user sees it
  bool Muted = false;
  bool VolumeZero = false;  // its volume is 0 %
};

// nullopt without a sound server or when its default input cannot be read.
std::optional<RecordedSourceState> ReadRecordedSourceState();
