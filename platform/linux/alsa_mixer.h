#pragma once
// The ALSA simple mixer seen as classic mixer devices. Each ALSA control device (a sound card
// "hw:N", or a named one such as "pulse") is one mixer device:
//   speakers destination  "Master" volume and mute; a source line per other playback element
//                         ("PCM" as wave output, "Mic", "Line", "CD", "Aux", "Beep", ...)
//   wave-in destination   first the selector built from "Capture Source" / "Input Source",
//                         then the "Capture" volume and mute; a source line per other capture
//                         element with its capture volume
//   "... Boost" elements  a boolean boost switch on every line of the boosted kind
// Volumes 0..65535 are scaled onto each element's own range; mute is the inverted switch.

#include <string>
#include <vector>

#include "platform/mixer.h"

class AlsaMixerSystem : public MixerSystem {
 public:
  // Without names the devices are the sound cards present at the time of each call.
  explicit AlsaMixerSystem(std::vector<std::string> controlNames = {});
  int DeviceCount() override;
  std::unique_ptr<MixerDevice> Open(int deviceNumber) override;

 private:
  std::vector<std::string> ControlNames() const;
  std::vector<std::string> controlNames_;
};

// How many sound cards ALSA sees now.
int AlsaCardCount();

// What an element name stands for on the mixer: the line's component type and its name in the
// words the recording-source lookup knows ("Front Mic" is the line "Front Microphone").
struct AlsaElementRole {
  uint32_t ComponentType = MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED;
  std::string LineName;
};
AlsaElementRole RoleOfAlsaElement(const std::string& elementName);
