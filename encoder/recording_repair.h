#pragma once
// Repair of a recording that the program could not finish (it was killed, it crashed, the
// power went), through the loaded engine module: the file is copied into a complete one of the
// same container, with its index and its duration, which then replaces it. No FFmpeg here.

#include "encoder/recording_remux.h"

#include <atomic>
#include <string>

// Fails without touching the file when the engine module is not loaded, when nothing in the
// file can be read, or when `cancel` is set on the way.
RemuxResult RepairRecording(const std::string& file, const std::atomic<bool>& cancel);
