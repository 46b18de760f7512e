#include "audio/recording_source.h"

#include "audio/audio_path.h"
#include "audio/endpoint_control.h"
#include "audio/mixer_control.h"
#include "audio/name_words.h"
#include "platform/platform_services.h"

namespace {

// Runs the form of the path the audio system calls for; nothing escapes to the window.
void RunOnPath(void (*mixerForm)(), void (*endpointForm)()) {
  try {
    if (OnEndpointPath()) {
      endpointForm();
    } else {
      mixerForm();
    }
  } catch (...) {
    // A sound-card step that cannot be carried out leaves the card as it is.
  }
}

}  // namespace

void SaveRecordingLevels(SavedLevels& levels) {
  try {
    if (OnEndpointPath()) {
      EndpointPath::SaveRecordingLevels(levels);
    } else {
      MixerPath::SaveRecordingLevels(levels);
    }
  } catch (...) {
    // What could not be read is not saved.
  }
}

void SelectMicrophoneSource() {
  RunOnPath(MixerPath::SelectMicrophoneSource, EndpointPath::SelectMicrophoneSource);
}

void SelectPlaybackSource() { RunOnPath(MixerPath::SelectPlaybackSource, EndpointPath::SelectPlaybackSource); }

void SelectMicrophoneAndPlaybackSource() {
  RunOnPath(MixerPath::SelectMicrophoneAndPlaybackSource, EndpointPath::SelectMicrophoneAndPlaybackSource);
}

bool RestoreRecordingSource(const SavedLevels& levels) {
  try {
    // The path that saved the levels puts them back, whatever answers now.
    switch (levels.SavedBy) {
      case SavedLevels::Path::Endpoint: return EndpointPath::RestoreRecordingSource(levels);
      case SavedLevels::Path::Mixer: return MixerPath::RestoreRecordingSource(levels);
      case SavedLevels::Path::None: break;
    }
    return OnEndpointPath() ? EndpointPath::RestoreRecordingSource(levels)
                                                    : MixerPath::RestoreRecordingSource(levels);
  } catch (...) {
    return false;
  }
}

int FindMicrophoneIndex() {
  try {
    const DeviceCatalog catalog = Platform().Devices();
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
