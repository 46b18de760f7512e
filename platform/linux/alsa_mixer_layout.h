#pragma once
// The one table that lays the simple elements of an ALSA mixer out as classic mixer lines:
//   speakers destination  "Master" volume and mute; a source line per other playback element
//                         ("PCM" as wave output, "Mic", "Line", "CD", "Aux", "Beep", ...)
//   wave-in destination   first the selector built from "Capture Source" / "Input Source",
//                         then the "Capture" volume and mute; a source line per other capture
//                         element with its capture volume
//   "... Boost" elements  a boolean boost switch on the lines of the boosted element
// Element names become line names in the words the recording-source lookup knows ("Front
// Mic" is the line "Front Microphone", the selector item "Mix" is "Stereo Mix").

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/mixer_model.h"

// What the layout needs to know of one simple element.
struct AlsaElementInfo {
  std::string Name;  // "Mic", or "Mic 1" for index 1
  bool PlaybackVolume = false;
  bool PlaybackSwitch = false;
  bool CaptureVolume = false;
  bool CaptureSwitch = false;
  bool CaptureSwitchExclusive = false;
  bool CaptureEnum = false;
  std::vector<std::string> EnumItems;
};

// How a mixer control reaches its element.
enum class AlsaBinding { PlaybackVolume, PlaybackMute, CaptureVolume, CaptureMute, Selector, Boost };

struct AlsaBoundControl {
  std::size_t Element;  // index into the element list
  AlsaBinding Kind;
};

struct AlsaMixerLayout {
  MixerModel Model;
  std::map<uint32_t, AlsaBoundControl> Bindings;  // by control ID
};

AlsaMixerLayout LayOutAlsaElements(const std::vector<AlsaElementInfo>& elements);

// What an element name stands for on the mixer: the line's component type and its name.
struct AlsaElementRole {
  uint32_t ComponentType = MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
  std::string LineName;
};
AlsaElementRole RoleOfAlsaElement(const std::string& elementName);

// "Mic" for the boost element "Mic Boost"; empty when the name is not a boost's.
std::string BoostedElementName(const std::string& elementName);
