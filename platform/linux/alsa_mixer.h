#pragma once
// The ALSA simple mixer seen as classic mixer devices. Each ALSA control device (a sound card
// "hw:N", or a named one such as "pulse") is one mixer device, its elements laid out as
// alsa_mixer_layout.h tables them. Volumes 0..65535 are scaled onto each element's own range,
// mute is the inverted switch, and every write applies to all channels.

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
