#pragma once
// The endpoint path of the recording-source operations: primitives over the system's audio
// endpoints and their topology, and the five operation forms built from them. Endpoints are
// recognised by words in their friendly names and topology parts by their names; every
// primitive finds them afresh. Nothing here shows a message except through the debug switch.

#include <memory>
#include <optional>
#include <string>

#include "audio/saved_levels.h"
#include "platform/endpoints.h"

// 0 speaker (render), 1 microphone (capture), 2 stereo mix (capture).
enum EndpointKind : int {
  kEndpointSpeaker = 0,
  kEndpointMicrophone = 1,
  kEndpointStereoMix = 2,
};

bool EndpointNameMatches(int kind, const std::string& name);
// Where the system marks a default output, the speaker is that output and the stereo mix its
// monitor. The microphone is the one picked in "录音设备" while it is there. Otherwise, and for
// the microphone, the first active endpoint of the flow whose
// friendly name matches the kind.
std::optional<AudioEndpoint> FindEndpoint(EDataFlow flow, int kind);

std::shared_ptr<TopologyPart> FindTopologyPart(EDataFlow flow, int kind, const std::string& partName);
// Depth-first from the part, away from the endpoint; names compared with Latin letters lower-cased.
std::shared_ptr<TopologyPart> FindPartByName(EDataFlow flow, const std::shared_ptr<TopologyPart>& part,
                                             const std::string& wantedName);
// The part when it offers a volume level (or a mute), else nullptr.
std::shared_ptr<TopologyPart> GetPartVolumeLevel(EDataFlow flow, int kind, const std::string& partName);
std::shared_ptr<TopologyPart> GetPartMute(EDataFlow flow, int kind, const std::string& partName);

// The speaker's master volume in whole percent (halves to even) or in dB; nullopt when there
// is no speaker endpoint.
std::optional<double> GetSpeakerVolume(bool inPercent);
// With inPercent the value is 0..100, else a level in dB. Each answers whether its endpoint was found.
bool SetSpeakerVolume(double value, bool inPercent);
bool SetSpeakerMute(bool mute);
bool SetMicrophoneVolume(double value, bool inPercent);
bool SetMicrophoneMute(bool mute);
bool SetStereoMixVolume(double value, bool inPercent);

bool SetMicrophoneBoost(float levelDb);

struct LevelRange {
  float MinimumDb = 0;
  float MaximumDb = 0;
  float StepDb = 0;
};
// False, with the range all 0, when the microphone-monitor part or its range cannot be read.
bool GetMicrophoneMonitorRange(LevelRange& range);
bool SetMicrophoneMonitorLevel(float value, bool inPercent);
float PercentToLevel(float maximumDb, float minimumDb, float percent);
bool SetSpeakerPathMute(bool mute);

bool SetDefaultRecordingEndpoint(int kind, DefaultEndpointForm form);
// The primary form, then the fallback form when the primary one fails.
bool SelectDefaultRecordingEndpoint(int kind);

namespace EndpointPath {
// Keeps the levels it finds; what it cannot read keeps its earlier value.
void SaveRecordingLevels(SavedLevels& levels);
// False when no endpoint can be listed (the sound server has gone); nothing is put back then.
bool RestoreRecordingSource(const SavedLevels& levels);
void SelectMicrophoneSource();
void SelectPlaybackSource();
void SelectMicrophoneAndPlaybackSource();
}  // namespace EndpointPath
