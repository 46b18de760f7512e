#pragma once
// Option texts as the ffmpeg tool reads the options written before an input or an output:
// blank-separated "-name value" pairs, the well-known ones picked out, the rest kept in order
// for the format's and codecs' AVOption tables.

extern "C" {
#include <libavutil/pixfmt.h>
#include <libavutil/rational.h>
#include <libavutil/samplefmt.h>
}

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class OptionTarget { Any, Audio, Video };

struct OtherOption {
  std::string name;   // without the leading '-' and without a stream specifier
  std::string value;
  OptionTarget target = OptionTarget::Any;
};

struct ParsedOptions {
  std::string format;                     // -f
  std::optional<std::pair<int, int>> size;  // -s
  std::string sizeText;
  std::optional<AVRational> frameRate;    // -r
  std::string frameRateText;
  std::optional<int> sampleRate;          // -ar
  std::optional<int> channels;            // -ac
  std::string audioCodec;                 // -c:a / -acodec
  std::string videoCodec;                 // -c:v / -vcodec
  std::optional<AVSampleFormat> sampleFormat;  // -sample_fmt
  std::string sampleFormatText;
  std::optional<double> quality;          // -qscale / -q:v
  std::optional<AVPixelFormat> pixelFormat;  // -pix_fmt: the encoder's picture format
  std::optional<int64_t> durationMicros;  // -t
  std::vector<OtherOption> others;        // -b:a, -strict and everything not named above
};

// Parses `text`; on failure returns false with a message naming the option in `error`.
bool ParseOptionText(const std::string& text, ParsedOptions* options, std::string* error);

// What a camera is asked for where the option text was silent: `size` and `rate` as -s and -r
// would give them, each only when not empty and not already given.
bool TakeCameraRequest(const std::string& size, const std::string& rate, ParsedOptions* options,
                       std::string* error);
