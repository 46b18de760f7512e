#pragma once
// The five in-process output formats (rawh263, rawh264, rawmjpeg, rawyuv, rawrgb) that pass what
// the muxer writes to a TFrameOutputAdapter. Registration lives in devices/register_devices.h.

#include <string>
#include <vector>

// The format names in registration order.
const std::vector<std::string>& FrameOutputFormatNames();
