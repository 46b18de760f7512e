#pragma once
// The format options FFmpeg's video4linux2 input is opened with for a camera: the pixel format or
// codec ("input_format"), "video_size" and "framerate" negotiated against what the camera offers,
// so that the by-name camera path asks the camera the same way the capture driver does.

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct V4l2Mode;

// For `nodePath` and the asked size and rate (empty: the current size, 30 frames a second); nullopt when the
// node cannot be opened or offers nothing FFmpeg's input can take.
std::optional<std::vector<std::pair<std::string, std::string>>> NegotiateV4l2InputOptions(
    const std::string& nodePath, const std::string& videoSize, const std::string& frameRate);

// The options that ask for `mode`; empty when FFmpeg's input has no name for its format.
std::vector<std::pair<std::string, std::string>> V4l2InputOptions(const V4l2Mode& mode);
