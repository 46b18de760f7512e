#pragma once
// FFmpeg's own text for an error code.

extern "C" {
#include <libavutil/error.h>
}

#include <string>

inline std::string FFmpegErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}
