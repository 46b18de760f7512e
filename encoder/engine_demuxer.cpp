/*
 * Opens and closes a context for one engine input format. OpenContext applies the options to the
 * format's private record and then to the context, and then calls read_header. headerRead_ records
 * success, so the destructor calls read_close only after a header was read.
 */
#include "encoder/engine_demuxer.h"

#include "encoder/ffmpeg_error.h"

extern "C" {
#include <libavutil/opt.h>
}

EngineDemuxer::~EngineDemuxer() {
  if (headerRead_ && format_.read_close) format_.read_close(context_);
  FreeEngineFormatContext(&context_, format_.privClass);
}

bool EngineDemuxer::OpenContext(const std::string& url, AVDictionary** formatOptions, std::string* error) {
  context_ = NewEngineFormatContext(format_.privDataSize, format_.privClass, url);
  MakeInterruptible(context_);
  int result = 0;
  // av_opt_set_dict2 takes the options it uses out of the dictionary, and the rest go on to the
  // context.
  if (format_.privClass) result = av_opt_set_dict2(context_->priv_data, formatOptions, 0);
  if (result >= 0) result = av_opt_set_dict(context_, formatOptions);
  if (result < 0) {
    *error = "Invalid option for input '" + url + "': " + FFmpegErrorText(result);
  } else if ((result = format_.read_header(context_)) < 0) {
    *error = "Could not open input '" + url + "' (" + format_.name + "): " + FFmpegErrorText(result);
  }
  if (result < 0) {
    // A failing read_header has already closed the device itself.
    FreeEngineFormatContext(&context_, format_.privClass);
    return false;
  }
  headerRead_ = true;
  return true;
}
