#pragma once
// The mixer path of the recording-source operations: primitives over the system's mixer
// devices and the five operation forms built from them. Every primitive finds its mixer, line
// and control afresh and closes the mixer before it returns; failures answer false (or -1).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/saved_levels.h"
#include "platform/mixer.h"

// Playback line kinds: 1 master, 2 microphone, 3 wave output, 4 synthesizer, 5 CD,
// 6 auxiliary, 7 line in, 8 telephone, 9 PC speaker, 10 undefined, 11 analog, 12 digital.
enum PlaybackLineKind : int {
  kPlaybackMaster = 1,
  kPlaybackMicrophone = 2,
  kPlaybackWaveOut = 3,
};

// Recording source kinds: 1 microphone, 2 CD, 3 stereo mix, 4 mono mix, 5 auxiliary, 6 video,
// 7 line in, 8 telephone.
enum SourceNameKind : int {
  kSourceMicrophone = 1,
  kSourceStereoMix = 3,
  kSourceMonoMix = 4,
};

// The volume primitives use the first type, the mute primitive both in order.
std::array<uint32_t, 2> ComponentTypesForKind(int kind);
bool SourceNameMatches(int kind, const std::string& name);

// The first mixer device with a destination line of the type, or -1.
int FindMixerWithDestination(uint32_t componentType);

// An opened mixer and one of its lines; the mixer closes when this goes.
struct OpenedMixerLine {
  std::unique_ptr<MixerDevice> Mixer;
  MixerLine Line;
  int Device = -1;
};
// The destination line itself when both types are equal, else its first source of the type.
std::optional<OpenedMixerLine> OpenMixerLine(uint32_t destinationType, uint32_t sourceType);

int GetPlaybackVolume(int kind);  // 0..65535, or -1
bool SetPlaybackVolume(int kind, uint16_t value);
void SetPlaybackMute(int kind, uint32_t value);
bool SelectRecordingSource(int kind);
bool SetRecordingVolume(int kind, uint16_t value);
bool SetMicrophoneBoostSwitch(bool on);

namespace MixerPath {
void SaveRecordingLevels(SavedLevels& levels);
// Always true: the cards of the mixer path do not go away.
bool RestoreRecordingSource(const SavedLevels& levels);
void SelectMicrophoneSource();
void SelectPlaybackSource();
void SelectMicrophoneAndPlaybackSource();
}  // namespace MixerPath
