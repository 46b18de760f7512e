#pragma once
// The machine's own services: the device catalog read from V4L2, ALSA and the sound server, the
// drivers and wave-in devices it names, PulseAudio's endpoints, ALSA's mixers, the desktop's
// screen saver over D-Bus and Qt's event loop.

#include "platform/platform_services.h"

// Made on first use and never destroyed: device and encoder threads, and exit handlers, may
// still reach it while the process ends.
PlatformServices& MachinePlatform();
