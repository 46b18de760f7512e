#include "encoder/engine_demuxer.h"

#include "encoder/ffmpeg_error.h"

extern "C" {
#include <libavutil/opt.h>
}

EngineDemuxer::~EngineDemuxer() {
  if (headerRead_ && format_.read_close) format_.read_close(context_);
  FreeContext();
}

bool EngineDemuxer::OpenContext(const std::string& url, AVDictionary** formatOptions, std::string* error) {
  context_ = AllocInterruptibleContext();
  context_->url = av_strdup(url.c_str());
  if (format_.privDataSize > 0) {
    context_->priv_data = av_mallocz(format_.privDataSize);
    if (format_.privClass) {
      *static_cast<const AVClass**>(context_->priv_data) = format_.privClass;
      av_opt_set_defaults(context_->priv_data);
    }
  }
  int result = 0;
  if (format_.privClass) result = av_opt_set_dict2(context_->priv_data, formatOptions, 0);
  if (result >= 0) result = av_opt_set_dict(context_, formatOptions);
  if (result < 0) {
    *error = "Invalid option for input '" + url + "': " + FFmpegErrorText(result);
  } else if ((result = format_.read_header(context_)) < 0) {
    *error = "Could not open input '" + url + "' (" + format_.name + "): " + FFmpegErrorText(result);
  }
  if (result < 0) {
    // A failing read_header has already closed the device itself.
    FreeContext();
    return false;
  }
  headerRead_ = true;
  return true;
}

// The private record is ours to free: no libavformat demuxer owns this context.
void EngineDemuxer::FreeContext() {
  if (!context_) return;
  if (format_.privClass && context_->priv_data) av_opt_free(context_->priv_data);
  av_freep(&context_->priv_data);
  avformat_free_context(context_);
  context_ = nullptr;
}
