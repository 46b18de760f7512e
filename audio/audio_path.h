#pragma once
// Which path the recording-source operations take: the endpoint path on an audio system above
// version 5 (a PulseAudio-compatible server), the mixer path (ALSA cards) otherwise.

#include "platform/platform_services.h"

inline constexpr int kLastMixerVersion = 5;

inline bool OnEndpointPath() { return Platform().AudioSystemVersion() > kLastMixerVersion; }
