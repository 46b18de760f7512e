/*
 * Parses ffmpeg-style option text. It splits on blanks, walks the words in name/value pairs, and
 * lets TakeKnownOption validate and store the well-known options, keeping the text of the size,
 * rate and sample format beside the parsed values. Unknown names go into `others`, split at the
 * first colon into a name and a stream target, for the format, codec and muxer tables to claim
 * later. TakeCameraRequest reuses the same -s and -r parsing for camera defaults.
 */
#include "encoder/option_parser.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <charconv>
#include <sstream>

namespace {

std::vector<std::string> SplitOnBlanks(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  // Any run of whitespace separates words, so a value cannot itself contain a blank.
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

bool ParsePositiveInt(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  // The whole text must be consumed and the number must be positive: "48000" passes, while "48k",
  // "0", "-2" and "" fail.
  return ec == std::errc() && ptr == end && *value > 0;
}

OptionTarget TargetOf(const std::string& specifier) {
  if (specifier == "a") return OptionTarget::Audio;
  if (specifier == "v") return OptionTarget::Video;
  // Any other specifier, e.g. the "0" of "b:0", targets every table.
  return OptionTarget::Any;
}

std::string Invalid(const std::string& value, const std::string& option) {
  return "Invalid value '" + value + "' for option '-" + option + "'";
}

// Takes one known option into `options`; false with `error` set when its value is bad,
// false with `error` empty when the option is not a known one.
bool TakeKnownOption(const std::string& name, const std::string& value, ParsedOptions* options,
                     std::string* error) {
  if (name == "f") {
    // A repeated option overwrites the earlier one here and in every other branch.
    options->format = value;
  } else if (name == "s") {
    int width = 0, height = 0;
    if (av_parse_video_size(&width, &height, value.c_str()) < 0) {
      *error = Invalid(value, name);
      return false;
    }
    // Both the pair and the original text are kept; the text is what goes on to devices as
    // video_size.
    options->size = std::make_pair(width, height);
    options->sizeText = value;
  } else if (name == "r") {
    AVRational rate{0, 1};
    if (av_parse_video_rate(&rate, value.c_str()) < 0) {
      *error = Invalid(value, name);
      return false;
    }
    options->frameRate = rate;
    options->frameRateText = value;
  } else if (name == "ar" || name == "ac") {
    int number = 0;
    if (!ParsePositiveInt(value, &number)) {
      *error = Invalid(value, name);
      return false;
    }
    (name == "ar" ? options->sampleRate : options->channels) = number;
  } else if (name == "c:a" || name == "acodec" || name == "codec:a") {
    options->audioCodec = value;
  } else if (name == "c:v" || name == "vcodec" || name == "codec:v") {
    options->videoCodec = value;
  } else if (name == "sample_fmt") {
    const AVSampleFormat format = av_get_sample_fmt(value.c_str());
    if (format == AV_SAMPLE_FMT_NONE) {
      *error = Invalid(value, name);
      return false;
    }
    options->sampleFormat = format;
    options->sampleFormatText = value;
  } else if (name == "qscale" || name == "q:v" || name == "q" || name == "qscale:v") {
    double quality = 0;
    const char* end = value.data() + value.size();
    auto [ptr, ec] = std::from_chars(value.data(), end, quality);
    // Trailing text and negative values are refused, while zero is accepted.
    if (ec != std::errc() || ptr != end || quality < 0) {
      *error = Invalid(value, name);
      return false;
    }
    options->quality = quality;
  } else if (name == "pix_fmt") {
    const AVPixelFormat format = av_get_pix_fmt(value.c_str());
    if (format == AV_PIX_FMT_NONE) {
      *error = Invalid(value, name);
      return false;
    }
    options->pixelFormat = format;
  } else if (name == "t") {
    int64_t micros = 0;
    // The final 1 makes av_parse_time read a duration, e.g. "1:30" gives 90000000 microseconds;
    // zero or a negative duration is refused.
    if (av_parse_time(&micros, value.c_str(), 1) < 0 || micros <= 0) {
      *error = Invalid(value, name);
      return false;
    }
    options->durationMicros = micros;
  } else {
    // `error` is left untouched, and ParseOptionText cleared it before the call, so an empty
    // `error` marks an unknown name.
    return false;
  }
  return true;
}

}  // namespace

bool TakeCameraRequest(const std::string& size, const std::string& rate, ParsedOptions* options,
                       std::string* error) {
  // The size is taken only when it is not empty and none was given; a bad size stops before the
  // rate is looked at.
  if (!size.empty() && !options->size && !TakeKnownOption("s", size, options, error)) return false;
  // True when the rate is empty or already set, otherwise whatever parsing it as -r gives.
  return rate.empty() || options->frameRate || TakeKnownOption("r", rate, options, error);
}

bool ParseOptionText(const std::string& text, ParsedOptions* options, std::string* error) {
  const std::vector<std::string> words = SplitOnBlanks(text);
  // Only words at even positions are checked as names, so a value such as "-2" after "-strict" is
  // accepted as a value.
  for (size_t i = 0; i < words.size(); i += 2) {
    const std::string& word = words[i];
    if (word.size() < 2 || word[0] != '-') {
      *error = "Unexpected argument '" + word + "' in option text \"" + text + "\"";
      return false;
    }
    // An odd word count leaves the last name without a value.
    if (i + 1 >= words.size()) {
      *error = "Missing argument for option '" + word + "'";
      return false;
    }
    const std::string name = word.substr(1);
    const std::string& value = words[i + 1];
    // Cleared so that TakeKnownOption's result can tell a bad value apart from an unknown name.
    error->clear();
    if (TakeKnownOption(name, value, options, error)) continue;
    if (!error->empty()) return false;
    const auto colon = name.find(':');
    // E.g. "-b:a 128k" stores name "b", value "128k" and target Audio, while "-strict -2" stores
    // "strict" with target Any.
    options->others.push_back({name.substr(0, colon), value,
                               colon == std::string::npos ? OptionTarget::Any
                                                          : TargetOf(name.substr(colon + 1))});
  }
  return true;
}
