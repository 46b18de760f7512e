#include "audio/recording_source.h"

#include "audio/endpoint_control.h"
#include "audio/mixer_control.h"
#include "audio/name_words.h"
#include "platform/device_catalog.h"

namespace {

constexpr int kLastMixerVersion = 5;

// Runs the form of the path the audio system calls for; nothing escapes to the window.
void RunOnPath(void (*mixerForm)(), void (*endpointForm)()) {
  try {
    if (AudioSystemVersion() > kLastMixerVersion) {
      endpointForm();
    } else {
      mixerForm();
    }
  } catch (...) {
    // A sound-card step that cannot be carried out leaves the card as it is.
  }
}

}  // namespace

void SaveRecordingLevels() { RunOnPath(MixerPath::SaveRecordingLevels, EndpointPath::SaveRecordingLevels); }

void SelectMicrophoneSource() {
  RunOnPath(MixerPath::SelectMicrophoneSource, EndpointPath::SelectMicrophoneSource);
}

void SelectPlaybackSource() { RunOnPath(MixerPath::SelectPlaybackSource, EndpointPath::SelectPlaybackSource); }

void SelectMicrophoneAndPlaybackSource() {
  RunOnPath(MixerPath::SelectMicrophoneAndPlaybackSource, EndpointPath::SelectMicrophoneAndPlaybackSource);
}

void RestoreRecordingSource() {
  RunOnPath(MixerPath::RestoreRecordingSource, EndpointPath::RestoreRecordingSource);
}

int FindMicrophoneIndex() {
  try {
    const DeviceCatalog catalog = CurrentDeviceCatalog();
    for (std::size_t position = 0; position < catalog.Audio.size(); ++position) {
      const std::string entry = LowerLatin("audio=" + catalog.Audio[position].Name);
      if (entry.find("麦克风") != std::string::npos || entry.find("microphone") != std::string::npos) {
        return static_cast<int>(position);
      }
    }
  } catch (...) {
    // An unreadable listing has no microphone in it.
  }
  return -1;
}
