#pragma once
// Collects the error lines FFmpeg logs on the current thread while an operation runs, so that
// a failure's LastErrorText can carry the library's own explanation. Everything is still passed
// on to FFmpeg's default log output.

#include <string>

class FFmpegLogCapture {
 public:
  FFmpegLogCapture();
  ~FFmpegLogCapture();
  FFmpegLogCapture(const FFmpegLogCapture&) = delete;
  FFmpegLogCapture& operator=(const FFmpegLogCapture&) = delete;

  // The error lines logged on this thread since construction.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  std::string* previous_;
};
