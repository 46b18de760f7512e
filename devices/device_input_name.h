#pragma once
// The input name of a capture device: a device number written as decimal text.

extern "C" {
#include <libavformat/avformat.h>
}

#include <optional>
#include <string>

// The context's input name, cut to 1024 characters as a fixed name buffer would hold it.
std::string DeviceInputName(const AVFormatContext* context);
// The whole text as a decimal integer (an optional sign, then digits), else nullopt.
std::optional<int> ParseDeviceNumber(const std::string& text);
