/*
 * Routes FFmpeg's log through a callback installed once per process. Each FFmpegLogCapture points
 * its thread's capture target at its own text for its lifetime and restores the previous target
 * afterwards, so captures nest on one thread and never mix across threads.
 */
#include "encoder/ffmpeg_log_capture.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

thread_local std::string* captureTarget = nullptr;

void CapturingLogCallback(void* context, int level, const char* format, va_list args) {
  // Lower FFmpeg levels are more severe, so only error, fatal and panic lines are kept. Each line
  // is cut to 1023 characters.
  if (captureTarget && level <= AV_LOG_ERROR) {
    char line[1024];
    va_list copy;
    // The argument list is copied because the original is still passed to the default callback
    // afterwards.
    va_copy(copy, args);
    std::vsnprintf(line, sizeof line, format, copy);
    va_end(copy);
    captureTarget->append(line);
  }
  av_log_default_callback(context, level, format, args);
}

void InstallCallbackOnce() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_callback(CapturingLogCallback); });
}

}  // namespace

FFmpegLogCapture::FFmpegLogCapture() : previous_(captureTarget) {
  InstallCallbackOnce();
  captureTarget = &text_;
}

FFmpegLogCapture::~FFmpegLogCapture() { captureTarget = previous_; }
