#pragma once
// The device topology behind a PulseAudio endpoint that sits on an ALSA card, read from the
// card's simple mixer. The part connected to the endpoint is named after the card; behind it:
//   render side (incoming)   "Mute" (the "Master" switch) and one volume part per other playback
//                            element, named as its mixer line ("Mic" is "Microphone")
//   capture side (outgoing)  one volume part per boost element ("Mic Boost" is
//                            "Microphone Boost") and per capture volume element
// Levels are the elements' own dB scales.

#include <memory>

#include "platform/endpoints.h"

// nullptr when the card's mixer cannot be opened.
std::shared_ptr<TopologyPart> AlsaCardTopology(int card, EDataFlow flow);
