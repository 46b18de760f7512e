/*
 * Implements the endpoint-path controls on top of Platform().Endpoints(). Each operation looks its
 * endpoint up again through FindEndpoint, which prefers the picked microphone, then the system's
 * default output or its monitor, then a name match. Topology parts are found by a depth-first
 * search from the part wired to that endpoint, and the volume and mute setters act on what is
 * found. The EndpointPath functions combine these into saving, restoring and the three source
 * selections; they ignore the single results, so a missing endpoint or part only skips that step.
 */
#include "audio/endpoint_control.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "audio/microphone_choice.h"
#include "audio/name_words.h"
#include "platform/platform_services.h"

namespace {

// Topology parts are tried by their first name, then by their second.
using PartNames = std::pair<const char*, const char*>;
constexpr PartNames kMicrophoneBoostPart{"麦克风加强", "microphone boost"};
constexpr PartNames kMicrophoneMonitorPart{"麦克风", "Micphone"};
constexpr PartNames kSpeakerPathMutePart{"静音", "Mute"};

// The speaker is raised to 80 percent only when it reads below 60; a louder setting is left as it
// is.
constexpr double kSpeakerFloorPercent = 60;
constexpr double kSpeakerRaisedPercent = 80;

// The developer's debug switch: a text is shown only while "qotest.txt" is in the current folder.
void ShowDebugMessage(const std::string& text) {
  std::error_code error;
  if (std::filesystem::exists("qotest.txt", error)) Platform().ShowDebugMessage(text);
}

// Only the speaker plays out; the microphone and the stereo mix are both capture endpoints.
EDataFlow FlowOfKind(int kind) { return kind == kEndpointSpeaker ? eRender : eCapture; }

// With inPercent the 0..100 value becomes the 0..1 scalar, so 75 is set as 0.75; otherwise the
// value is passed on as dB.
bool SetEndpointVolume(int kind, double value, bool inPercent) {
  auto endpoint = FindEndpoint(FlowOfKind(kind), kind);
  if (!endpoint) return false;
  std::shared_ptr<EndpointSystem> system = Platform().Endpoints();
  if (inPercent) {
    system->SetMasterVolumeLevelScalar(endpoint->Id, static_cast<float>(value / 100.0));
  } else {
    system->SetMasterVolumeLevel(endpoint->Id, static_cast<float>(value));
  }
  return true;
}

bool SetEndpointMute(int kind, bool mute) {
  auto endpoint = FindEndpoint(FlowOfKind(kind), kind);
  if (!endpoint) return false;
  Platform().Endpoints()->SetMute(endpoint->Id, mute);
  return true;
}

template <typename Lookup>
std::shared_ptr<TopologyPart> FirstOrSecondName(EDataFlow flow, int kind, PartNames names, Lookup lookup) {
  if (auto part = lookup(flow, kind, names.first)) return part;
  return lookup(flow, kind, names.second);
}

// The microphone monitor is a part on the speaker's render path, reached from the speaker
// endpoint, not from the microphone.
std::shared_ptr<TopologyPart> MicrophoneMonitorPart() {
  return FirstOrSecondName(eRender, kEndpointSpeaker, kMicrophoneMonitorPart, GetPartVolumeLevel);
}

// The shortest decimal text that reads back as the same number ("0", "12", "-3.5").
std::string DecimalText(float value) {
  char text[32];
  // to_chars without a format writes the shortest text that reads back to the same float, which
  // fits well within 32 characters.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

std::optional<AudioEndpoint> DefaultOf(const std::vector<AudioEndpoint>& endpoints) {
  for (const AudioEndpoint& endpoint : endpoints) {
    if (endpoint.IsDefault) return endpoint;
  }
  return std::nullopt;
}

// Where the system marks a default output, the speaker is the output the user listens to and
// the stereo mix is its monitor, whatever they are called; nullopt leaves it to the names.
std::optional<AudioEndpoint> SystemReading(EDataFlow flow, int kind, const std::vector<AudioEndpoint>& endpoints) {
  // For the speaker the default output is the answer; when none is marked, nullopt sends the
  // lookup on to the names.
  if (kind == kEndpointSpeaker && flow == eRender) return DefaultOf(endpoints);
  if (kind != kEndpointStereoMix || flow != eCapture) return std::nullopt;
  // The stereo mix is the capture endpoint whose MonitorOf equals the Id of the default output, so
  // the render list is read here as well.
  const auto outputs = Platform().Endpoints()->ActiveEndpoints(eRender);
  const auto output = outputs ? DefaultOf(*outputs) : std::nullopt;
  if (!output) return std::nullopt;
  for (const AudioEndpoint& endpoint : endpoints) {
    if (endpoint.MonitorOf == output->Id) return endpoint;
  }
  return std::nullopt;
}

// False when there is no speaker endpoint; a speaker whose scalar cannot be read reads 0 and so
// counts as below the floor.
bool SpeakerBelowFloor() {
  const auto percent = GetSpeakerVolume(true);
  return percent && *percent < kSpeakerFloorPercent;
}

}  // namespace

bool EndpointNameMatches(int kind, const std::string& name) {
  switch (kind) {
    // An unknown kind matches nothing, so FindEndpoint finds nothing by name for it.
    case kEndpointSpeaker: return NameContainsAnyWord(name, {"扬声器", "Speaker", "喇叭/耳机"});
    case kEndpointMicrophone: return NameContainsAnyWord(name, {"Microphone", "麦克风"});
    case kEndpointStereoMix: return NameContainsAnyWord(name, {"Stereo Mix", "StereoMix", "立体声混音"});
    default: return false;
  }
}

std::optional<AudioEndpoint> FindEndpoint(EDataFlow flow, int kind) {
  auto endpoints = Platform().Endpoints()->ActiveEndpoints(flow);
  if (!endpoints) return std::nullopt;
  // The picked microphone is tried first; an empty choice, or one no longer listed, falls through
  // to the system reading and then to the names.
  if (flow == eCapture && kind == kEndpointMicrophone) {
    const std::string chosen = ChosenMicrophoneEndpointId();
    for (const AudioEndpoint& endpoint : *endpoints) {
      if (!chosen.empty() && endpoint.Id == chosen) return endpoint;
    }
  }
  // A system reading wins over names: with a default output marked, the speaker is that output
  // even if another one is called Speaker.
  if (auto reading = SystemReading(flow, kind, *endpoints)) return reading;
  // The first match in the listed order wins; the microphone always ends up here when not picked,
  // since SystemReading gives nullopt for it.
  for (const AudioEndpoint& endpoint : *endpoints) {
    if (EndpointNameMatches(kind, endpoint.FriendlyName)) return endpoint;
  }
  return std::nullopt;
}

std::shared_ptr<TopologyPart> FindTopologyPart(EDataFlow flow, int kind, const std::string& partName) {
  auto endpoint = FindEndpoint(flow, kind);
  if (!endpoint) return nullptr;
  // The search starts at the part wired to the endpoint; an endpoint without one yields nullptr.
  std::shared_ptr<TopologyPart> connected = Platform().Endpoints()->ConnectedPart(endpoint->Id);
  if (!connected) return nullptr;
  return FindPartByName(flow, connected, partName);
}

std::shared_ptr<TopologyPart> FindPartByName(EDataFlow flow, const std::shared_ptr<TopologyPart>& part,
                                             const std::string& wantedName) {
  auto name = part->Name();
  // A part whose name cannot be read ends this branch, and its children are not searched.
  if (!name) return nullptr;
  if (LowerLatin(*name) == LowerLatin(wantedName)) return part;
  auto next = flow == eCapture ? part->PartsOutgoing() : part->PartsIncoming();
  if (!next) return nullptr;
  for (const std::shared_ptr<TopologyPart>& child : *next) {
    // The first child branch that finds the name wins; a null child stops the scan of the
    // remaining siblings.
    if (!child) break;
    if (auto found = FindPartByName(flow, child, wantedName)) return found;
  }
  return nullptr;
}

std::shared_ptr<TopologyPart> GetPartVolumeLevel(EDataFlow flow, int kind, const std::string& partName) {
  auto part = FindTopologyPart(flow, kind, partName);
  return part && part->HasVolumeLevel() ? part : nullptr;
}

std::shared_ptr<TopologyPart> GetPartMute(EDataFlow flow, int kind, const std::string& partName) {
  auto part = FindTopologyPart(flow, kind, partName);
  return part && part->HasMute() ? part : nullptr;
}

std::optional<double> GetSpeakerVolume(bool inPercent) {
  auto endpoint = FindEndpoint(eRender, kEndpointSpeaker);
  if (!endpoint) return std::nullopt;
  std::shared_ptr<EndpointSystem> system = Platform().Endpoints();
  if (inPercent) {
    // For example a scalar of 0.625 gives 62.5, which rounds to 62; an unreadable scalar or level
    // gives 0 rather than nullopt.
    const auto scalar = system->GetMasterVolumeLevelScalar(endpoint->Id);
    // nearbyint rounds halves to the even neighbour.
    return scalar ? std::nearbyint(static_cast<double>(*scalar) * 100.0) : 0.0;
  }
  const auto level = system->GetMasterVolumeLevel(endpoint->Id);
  return level ? static_cast<double>(*level) : 0.0;
}

bool SetSpeakerVolume(double value, bool inPercent) { return SetEndpointVolume(kEndpointSpeaker, value, inPercent); }
bool SetSpeakerMute(bool mute) { return SetEndpointMute(kEndpointSpeaker, mute); }
bool SetMicrophoneVolume(double value, bool inPercent) {
  return SetEndpointVolume(kEndpointMicrophone, value, inPercent);
}
bool SetMicrophoneMute(bool mute) { return SetEndpointMute(kEndpointMicrophone, mute); }
bool SetStereoMixVolume(double value, bool inPercent) {
  return SetEndpointVolume(kEndpointStereoMix, value, inPercent);
}

// The boost is looked up on the microphone's capture path under either name and set on channel 0
// only; the debug switch reports err, no, or ok with the level.
bool SetMicrophoneBoost(float levelDb) {
  auto boost = FirstOrSecondName(eCapture, kEndpointMicrophone, kMicrophoneBoostPart, GetPartVolumeLevel);
  if (!boost) {
    ShowDebugMessage("err");
    return false;
  }
  Platform().PumpMessages();
  const bool set = boost->SetLevel(0, levelDb);
  Platform().PumpMessages();
  ShowDebugMessage(set ? "ok-" + DecimalText(levelDb) : "no");
  return set;
}

bool GetMicrophoneMonitorRange(LevelRange& range) {
  // read replaces range only after the whole range was read, so a failed read never leaves part of
  // it behind.
  range = LevelRange{};
  auto monitor = MicrophoneMonitorPart();
  if (!monitor) return false;
  LevelRange read;
  if (!monitor->GetLevelRange(0, read.MinimumDb, read.MaximumDb, read.StepDb)) return false;
  range = read;
  return true;
}

bool SetMicrophoneMonitorLevel(float value, bool inPercent) {
  auto monitor = MicrophoneMonitorPart();
  if (!monitor) return false;
  float level = value;
  if (inPercent) {
    LevelRange range;
    if (!GetMicrophoneMonitorRange(range)) return false;
    level = PercentToLevel(range.MaximumDb, range.MinimumDb, value);
  }
  // When inPercent is false the value is passed on unchanged as a level in dB.
  return monitor->SetLevelUniform(level);
}

float PercentToLevel(float maximumDb, float minimumDb, float percent) {
  // Zero, a negative percent or NaN gives the minimum. Above that, 50 percent with a 0 dB maximum
  // gives about -6.02 dB and 1 percent gives -40 dB, which may fall below minimumDb because
  // nothing clamps the result.
  if (!(percent > 0)) return minimumDb;
  return maximumDb + 20.0f * std::log10(percent / 100.0f);
}

bool SetSpeakerPathMute(bool mute) {
  auto part = FirstOrSecondName(eRender, kEndpointSpeaker, kSpeakerPathMutePart, GetPartMute);
  return part && part->SetMute(mute);
}

bool SetDefaultRecordingEndpoint(int kind, DefaultEndpointForm form) {
  auto endpoint = FindEndpoint(eCapture, kind);
  if (!endpoint) return false;
  return Platform().Endpoints()->SetDefaultCaptureEndpoint(endpoint->Id, form);
}

// Fails only when both forms fail; the fallback is not tried after the primary form succeeds.
bool SelectDefaultRecordingEndpoint(int kind) {
  return SetDefaultRecordingEndpoint(kind, DefaultEndpointForm::Primary) ||
         SetDefaultRecordingEndpoint(kind, DefaultEndpointForm::Fallback);
}

namespace EndpointPath {

void SaveRecordingLevels(SavedLevels& levels) {
  levels.SavedBy = SavedLevels::Path::Endpoint;
  if (const auto percent = GetSpeakerVolume(true)) levels.MasterLevel = static_cast<int>(*percent);
  // The endpoint list is cleared and rebuilt, and an endpoint goes in only when both its channel
  // volumes and its mute can be read.
  levels.Endpoints.clear();
  std::shared_ptr<EndpointSystem> system = Platform().Endpoints();
  for (int kind : {kEndpointSpeaker, kEndpointMicrophone, kEndpointStereoMix}) {
    const auto endpoint = FindEndpoint(FlowOfKind(kind), kind);
    if (!endpoint) continue;
    const auto volumes = system->GetChannelVolumes(endpoint->Id);
    const auto muted = system->GetMute(endpoint->Id);
    if (volumes && muted) levels.Endpoints.push_back({endpoint->Id, *volumes, *muted});
  }
  // No default input is stored as an empty Id, which RestoreRecordingSource then leaves alone.
  levels.DefaultCapture = system->DefaultCaptureEndpoint().value_or("");
}

bool RestoreRecordingSource(const SavedLevels& levels) {
  std::shared_ptr<EndpointSystem> system = Platform().Endpoints();
  // Without a sound server nothing can be put back; the caller keeps the values for later.
  if (!system->ActiveEndpoints(eRender)) return false;
  const auto speaker = FindEndpoint(eRender, kEndpointSpeaker);
  bool speakerRestored = false;
  // The balance between channels and the mute come back as they were, not flattened. An
  // endpoint that has gone away since is passed over.
  for (const SavedEndpoint& saved : levels.Endpoints) {
    // The mute is set only when the channel volumes were set, and the speaker counts as restored
    // only when both succeeded.
    const bool set = system->SetChannelVolumes(saved.Id, saved.Volumes) && system->SetMute(saved.Id, saved.Muted);
    if (set && speaker && speaker->Id == saved.Id) speakerRestored = true;
  }
  // Without a restored speaker entry the master level comes from MasterLevel, where -1 means none
  // was kept, and the speaker is unmuted in either case.
  if (!speakerRestored) {
    if (levels.MasterLevel != -1) SetSpeakerVolume(levels.MasterLevel, true);
    SetSpeakerMute(false);
  }
  // Other programs record from the default input too: it goes back to what it was.
  if (!levels.DefaultCapture.empty()) {
    system->SetDefaultCaptureEndpoint(levels.DefaultCapture, DefaultEndpointForm::Primary);
  }
  return true;
}

void SelectMicrophoneSource() {
  // The microphone goes to full volume, its monitor part to the bottom of its range and the
  // speaker to 0 percent; if the range cannot be read, the all-0 range sends 0 dB to the monitor.
  SelectDefaultRecordingEndpoint(kEndpointMicrophone);
  SetMicrophoneVolume(100, true);
  LevelRange range;
  GetMicrophoneMonitorRange(range);
  SetMicrophoneMonitorLevel(range.MinimumDb, false);
  SetSpeakerVolume(0, true);
  SetMicrophoneMute(false);
}

void SelectPlaybackSource() {
  // The stereo mix becomes the default input at full volume, the microphone drops to 0 percent and
  // its monitor goes to the top of its range, and a speaker below 60 percent is raised to 80.
  SelectDefaultRecordingEndpoint(kEndpointStereoMix);
  SetMicrophoneVolume(0, true);
  LevelRange range;
  GetMicrophoneMonitorRange(range);
  SetMicrophoneMonitorLevel(range.MaximumDb, false);
  SetStereoMixVolume(100, true);
  SetSpeakerMute(false);
  if (SpeakerBelowFloor()) SetSpeakerVolume(kSpeakerRaisedPercent, true);
}

// The microphone and the speaker's monitor are recorded as two streams and mixed by the
// recording itself: the microphone becomes the default input and is not played into the speakers.
void SelectMicrophoneAndPlaybackSource() {
  SelectDefaultRecordingEndpoint(kEndpointMicrophone);
  // Only this selection resets the boost, here to 0 dB; the other two leave it as it is.
  SetMicrophoneBoost(0);
  SetMicrophoneVolume(100, true);
  SetStereoMixVolume(100, true);
  if (SpeakerBelowFloor()) SetSpeakerVolume(kSpeakerRaisedPercent, true);
  SetSpeakerPathMute(false);
  SetMicrophoneMute(false);
  SetSpeakerMute(false);
}

}  // namespace EndpointPath
