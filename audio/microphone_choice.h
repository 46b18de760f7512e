#pragma once
// The microphone the user picked in "录音设备": by default ("系统默认", an empty name) the one
// found by the words of its name, as before. With a sound server the choice is one of its inputs
// that is not a monitor, kept by the server's name of it; the endpoint path then selects, turns
// up and unmutes that one as the microphone. Without a server it is one of the capture cards,
// recorded directly.

#include <string>
#include <vector>

struct MicrophoneOffer {
  std::string Name;         // what is kept: the server's source name, or the card's device name
  std::string Description;  // what the user sees
};

// The inputs that can be picked, in the system's order; empty when none can be listed.
std::vector<MicrophoneOffer> ListMicrophones();

// Empty for the system's default. Process-wide, set on the window's thread.
void ChooseMicrophone(const std::string& name);
std::string ChosenMicrophone();

// The endpoint Id of the chosen server input; empty for the default or when it is not there.
std::string ChosenMicrophoneEndpointId();
// The wave-in device number of the chosen capture card without a server; -1 for the default.
int ChosenMicrophoneCardIndex();
