/*
 * Drives the sound card's mixer for the recording-source selections: it finds a mixer device with
 * the wanted destination or source line, reads and writes that line's volume, mute, boost and
 * recording-selector controls, and builds the MixerPath operations from these steps. Every lookup
 * goes through FirstMixerWith, which opens devices in order and keeps the first that has the line.
 * The OpenedMixerLine it returns owns that mixer, so each primitive closes it again when it
 * returns. Playback primitives look under the speaker destination, by a line kind turned into
 * component types; recording primitives work under the wave-in destination and pick sources by the
 * words in their names. Failures answer false or -1, and the MixerPath operations ignore them and
 * go on with their remaining steps.
 */
#include "audio/mixer_control.h"

#include <algorithm>
#include <vector>

#include "audio/name_words.h"
#include "audio/saved_levels.h"
#include "platform/platform_services.h"

namespace {

constexpr uint16_t kRaisedPlaybackVolume = 45874;  // 70 % of full scale, fraction dropped
// The bound is 32767.5, so a read of 32767 counts as below half and a read of 32768 does not.
constexpr double kHalfScale = 65535 / 2.0;
constexpr uint16_t kFullScale = 65535;
constexpr uint16_t kHalfScaleUp = 32768;

// One value written to a control's single cell.
bool WriteOneValue(MixerDevice& mixer, uint32_t controlID, uint32_t value) {
  return mixer.SetControlValues(controlID, {value});
}

// Scans destinations from 0 up to DestinationCount and returns the first whose component type
// matches; a destination that cannot be read is skipped, and nullopt means none matched.
std::optional<MixerLine> FirstDestinationOfType(const MixerDevice& mixer, uint32_t componentType) {
  for (uint32_t destination = 0; destination < mixer.DestinationCount(); ++destination) {
    auto line = mixer.DestinationLine(destination);
    if (line && line->ComponentType == componentType) return line;
  }
  return std::nullopt;
}

// The first mixer device, from number 0 up, that opens and has a line the lookup finds; that
// mixer stays open. Every other device is closed again before the next is tried.
template <typename LineLookup>
std::optional<OpenedMixerLine> FirstMixerWith(LineLookup lookup) {
  std::shared_ptr<MixerSystem> mixers = Platform().Mixers();
  const int count = mixers->DeviceCount();
  for (int device = 0; device < count; ++device) {
    std::unique_ptr<MixerDevice> mixer = mixers->Open(device);
    if (!mixer) continue;
    // The mixer is moved into the result only on a match; otherwise the unique_ptr ends with the
    // iteration, so that device is closed before the next Open.
    if (std::optional<MixerLine> line = lookup(*mixer)) return OpenedMixerLine{std::move(mixer), *line, device};
  }
  return std::nullopt;
}

// The wave-in destination line of the first mixer that has one, with that mixer opened.
std::optional<OpenedMixerLine> OpenWaveInDestination() {
  auto opened = FirstMixerWith([](const MixerDevice& mixer) {
    return FirstDestinationOfType(mixer, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  });
  if (!opened) return std::nullopt;
  // The mixer the scan chose is asked again by component type, and the line it answers replaces
  // the one the scan found; when it answers none, the opened mixer is dropped and closed.
  auto line = opened->Mixer->LineByComponentType(MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  if (!line) return std::nullopt;
  opened->Line = *line;
  return opened;
}

void RaiseWhenBelowHalf(int kind) {
  // GetPlaybackVolume answers an int, so 32767 is raised to 45874 while 32768 is left alone; a -1
  // from a failed read also counts as below half, so the set is still tried.
  if (GetPlaybackVolume(kind) < kHalfScale) SetPlaybackVolume(kind, kRaisedPlaybackVolume);
}

// The stereo mix, or the mono mix when there is no stereo mix to select.
void SelectMixSource() {
  // SelectRecordingSource answers false for any failure, a missing match included, and only then
  // is the mono mix tried.
  if (!SelectRecordingSource(kSourceStereoMix)) SelectRecordingSource(kSourceMonoMix);
}

void SetMixRecordingVolume(uint16_t value) {
  // The mono mix is written only when no stereo-mix source line took the value.
  if (!SetRecordingVolume(kSourceStereoMix, value)) SetRecordingVolume(kSourceMonoMix, value);
}

}  // namespace

// Kind 1 gives the speaker destination itself, which OpenMixerLine returns as the line because
// both types are equal. Kind 7 gives the line-in source for volume, and both that source and the
// line destination for mute. Kind 10 and any kind outside 1 to 12 fall to the undefined source
// type.
std::array<uint32_t, 2> ComponentTypesForKind(int kind) {
  switch (kind) {
    case 1: return {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS};
    case 2: return {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE};
    case 3: return {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT};
    case 4: return {MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER};
    case 5: return {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC};
    case 6: return {MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY};
    case 7: return {MIXERLINE_COMPONENTTYPE_SRC_LINE, MIXERLINE_COMPONENTTYPE_DST_LINE};
    case 8: return {MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE, MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE};
    case 9: return {MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER, MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER};
    case 11: return {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, MIXERLINE_COMPONENTTYPE_SRC_ANALOG};
    case 12: return {MIXERLINE_COMPONENTTYPE_SRC_DIGITAL, MIXERLINE_COMPONENTTYPE_SRC_DIGITAL};
    default: return {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED};
  }
}

// Uses the recording-source numbering, not the playback one: kind 1 here is the microphone.
// NameContainsAnyWord ignores the case of Latin letters; for example "Line In" upper-cases to
// "LINE IN", which holds "LINE", so it matches kind 7.
bool SourceNameMatches(int kind, const std::string& name) {
  switch (kind) {
    case 1: return NameContainsAnyWord(name, {"Microphone", "麦克风"});
    case 2: return NameContainsAnyWord(name, {"CD Audio", "CD 音频", "CD Player"});
    case 3:
      return NameContainsAnyWord(name, {"Stereo Mix", "StereoMix", "立体声混音", "WAVE混合输出", "Stereo Out", "StereoOut"});
    case 4: return NameContainsAnyWord(name, {"Mono Mix", "MonoMix", "单声道混音"});
    case 5: return NameContainsAnyWord(name, {"AUXILIARY", "辅助"});
    case 6: return NameContainsAnyWord(name, {"video", "视频"});
    case 7: return NameContainsAnyWord(name, {"line", "线路输入"});
    case 8: return NameContainsAnyWord(name, {"电话线", "TELEPHONE"});
    default: return false;
  }
}

int FindMixerWithDestination(uint32_t componentType) {
  auto opened = FirstMixerWith(
      [componentType](const MixerDevice& mixer) { return FirstDestinationOfType(mixer, componentType); });
  // Only the device number is kept; the mixer that was found closes when opened goes out of scope
  // at the return.
  return opened ? opened->Device : -1;
}

std::optional<OpenedMixerLine> OpenMixerLine(uint32_t destinationType, uint32_t sourceType) {
  return FirstMixerWith([=](const MixerDevice& mixer) -> std::optional<MixerLine> {
    auto destination = FirstDestinationOfType(mixer, destinationType);
    // Equal types mean the destination line itself is wanted; a missing destination ends the
    // search on this mixer in either case.
    if (!destination || sourceType == destinationType) return destination;
    // Only the sources of the first destination of the type are searched; when none matches,
    // nullopt sends FirstMixerWith on to the next device.
    for (uint32_t source = 0; source < destination->cConnections; ++source) {
      auto line = mixer.SourceLine(destination->Destination, source);
      if (line && line->ComponentType == sourceType) return line;
    }
    return std::nullopt;
  });
}

int GetPlaybackVolume(int kind) {
  auto opened = OpenMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, ComponentTypesForKind(kind)[0]);
  if (!opened) return -1;
  auto control = opened->Mixer->LineControlByType(opened->Line.LineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
  if (!control) return -1;
  auto values = opened->Mixer->ControlValues(control->ControlID);
  if (!values || values->empty()) return -1;
  // The first cell is read as the line's volume and capped at kMixerVolumeMaximum.
  return static_cast<int>(std::min(values->front(), kMixerVolumeMaximum));
}

bool SetPlaybackVolume(int kind, uint16_t value) {
  auto opened = OpenMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, ComponentTypesForKind(kind)[0]);
  if (!opened) return false;
  auto control = opened->Mixer->LineControlByType(opened->Line.LineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
  return control && WriteOneValue(*opened->Mixer, control->ControlID, value);
}

void SetPlaybackMute(int kind, uint32_t value) {
  // Each of the kind's two component types gets its own mixer search, so for kind 7 the line-in
  // source and the line destination are both written; for the other kinds the same line is written
  // twice.
  for (uint32_t type : ComponentTypesForKind(kind)) {
    auto opened = OpenMixerLine(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, type);
    if (!opened) continue;
    auto control = opened->Mixer->LineControlByType(opened->Line.LineID, MIXERCONTROL_CONTROLTYPE_MUTE);
    if (control) WriteOneValue(*opened->Mixer, control->ControlID, value);
  }
}

bool SelectRecordingSource(int kind) {
  auto waveIn = OpenWaveInDestination();
  if (!waveIn) return false;
  auto controls = waveIn->Mixer->LineControls(waveIn->Line.LineID);
  if (!controls || controls->empty()) return false;
  // The first control of the wave-in line is taken as the selector. Its item names must number
  // exactly cMultipleItems, or nothing is written.
  const MixerControl& selector = controls->front();
  auto items = waveIn->Mixer->ControlItemNames(selector.ControlID);
  if (!items || items->size() != selector.cMultipleItems) return false;
  auto chosen = std::find_if(items->begin(), items->end(),
                             [kind](const std::string& item) { return SourceNameMatches(kind, item); });
  if (chosen == items->end()) return false;
  // One cell per item, only the chosen one set: it becomes the only selected source in a
  // single-choice and a multiple-choice selector alike.
  std::vector<uint32_t> values(items->size(), 0);
  // For the items Microphone, Stereo Mix and Line In with kind 3, the match is at position 1, so
  // the values written are 0, 1, 0.
  values[static_cast<std::size_t>(chosen - items->begin())] = 1;
  return waveIn->Mixer->SetControlValues(selector.ControlID, values);
}

bool SetRecordingVolume(int kind, uint16_t value) {
  auto waveIn = OpenWaveInDestination();
  if (!waveIn) return false;
  bool anySet = false;
  // Every matching source of the wave-in destination is written, not only the first; the answer is
  // true when at least one write succeeded.
  for (uint32_t source = 0; source < waveIn->Line.cConnections; ++source) {
    auto line = waveIn->Mixer->SourceLine(waveIn->Line.Destination, source);
    if (!line || !SourceNameMatches(kind, line->Name)) continue;
    auto control = waveIn->Mixer->LineControlByType(line->LineID, MIXERCONTROL_CONTROLTYPE_VOLUME);
    if (control && WriteOneValue(*waveIn->Mixer, control->ControlID, value)) anySet = true;
  }
  return anySet;
}

bool SetMicrophoneBoostSwitch(bool on) {
  // Takes the first mixer on which LineByComponentType finds a microphone source line, then writes
  // the switch to every control on that line whose name holds one of the boost words.
  auto microphone = FirstMixerWith([](const MixerDevice& mixer) {
    return mixer.LineByComponentType(MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
  });
  if (!microphone) return false;
  auto controls = microphone->Mixer->LineControls(microphone->Line.LineID);
  if (!controls) return false;
  bool anySet = false;
  for (const MixerControl& control : *controls) {
    // The control names are compared as they stand, letters and blanks included.
    const std::string& name = control.Name;
    const bool isBoost = name.find("麦克风加强") != std::string::npos ||
                         name.find("Microphone Boost") != std::string::npos ||
                         name.find("MicrophoneBoost") != std::string::npos;
    if (isBoost && WriteOneValue(*microphone->Mixer, control.ControlID, on ? 1 : 0)) anySet = true;
  }
  return anySet;
}

namespace MixerPath {

void SaveRecordingLevels(SavedLevels& levels) {
  // The mixer path is marked first, so RestoreRecordingSource goes the same way even when a read
  // below answers -1.
  levels.SavedBy = SavedLevels::Path::Mixer;
  levels.WaveLevel = GetPlaybackVolume(kPlaybackWaveOut);
  levels.MasterLevel = GetPlaybackVolume(kPlaybackMaster);
}

bool RestoreRecordingSource(const SavedLevels& levels) {
  // A level of -1 was not saved and is skipped; a saved level in 0..65535 passes the mask
  // unchanged.
  if (levels.WaveLevel != -1) SetPlaybackVolume(kPlaybackWaveOut, static_cast<uint16_t>(levels.WaveLevel & 0xFFFF));
  if (levels.MasterLevel != -1) SetPlaybackVolume(kPlaybackMaster, static_cast<uint16_t>(levels.MasterLevel & 0xFFFF));
  // The mutes are cleared after the volumes whatever the set calls answered, and the answer is
  // true in every case.
  SetPlaybackMute(kPlaybackWaveOut, 0);
  SetPlaybackMute(kPlaybackMaster, 0);
  return true;
}

void SelectMicrophoneSource() {
  // Selects the microphone for recording at full scale with the mix's recording volume at zero. It
  // then sets the microphone's and the wave output's playback volumes to zero and afterwards
  // unmutes the microphone's playback line.
  SelectRecordingSource(kSourceMicrophone);
  SetMixRecordingVolume(0);
  SetRecordingVolume(kSourceMicrophone, kFullScale);
  SetPlaybackVolume(kPlaybackMicrophone, 0);
  SetPlaybackVolume(kPlaybackWaveOut, 0);
  SetPlaybackMute(kPlaybackMicrophone, 0);
}

void SelectPlaybackSource() {
  // The microphone's recording and playback volumes go to zero before the mix is set to full
  // scale. Master and wave output are raised only when below half, so a louder setting is kept,
  // and both are unmuted last.
  SelectMixSource();
  SetRecordingVolume(kSourceMicrophone, 0);
  SetPlaybackVolume(kPlaybackMicrophone, 0);
  SetMixRecordingVolume(kFullScale);
  RaiseWhenBelowHalf(kPlaybackMaster);
  RaiseWhenBelowHalf(kPlaybackWaveOut);
  SetPlaybackMute(kPlaybackWaveOut, 0);
  SetPlaybackMute(kPlaybackMaster, 0);
}

void SelectMicrophoneAndPlaybackSource() {
  SelectMixSource();
  // Boost is switched off and the microphone's playback volume is set to 32768, half of full scale
  // rounded up, while the mix and the microphone's recording volume go to full scale.
  SetMicrophoneBoostSwitch(false);
  RaiseWhenBelowHalf(kPlaybackMaster);
  RaiseWhenBelowHalf(kPlaybackWaveOut);
  SetPlaybackVolume(kPlaybackMicrophone, kHalfScaleUp);
  SetRecordingVolume(kSourceMicrophone, kFullScale);
  SetMixRecordingVolume(kFullScale);
  SetPlaybackMute(kPlaybackMicrophone, 0);
  SetPlaybackMute(kPlaybackMaster, 0);
  SetPlaybackMute(kPlaybackWaveOut, 0);
}

}  // namespace MixerPath
