#include "encoder/libav_muxer.h"

#include "encoder/ffmpeg_error.h"

std::unique_ptr<OutputSink> LibavMuxer::Open(const std::string& formatName, const std::string& fileName,
                                             std::string* error) {
  AVFormatContext* context = nullptr;
  int result = avformat_alloc_output_context2(&context, nullptr, formatName.empty() ? nullptr : formatName.c_str(),
                                              fileName.c_str());
  if (result < 0 || !context) {
    *error = formatName.empty() ? "Unable to find a suitable output format for '" + fileName + "'"
                                : "Unknown output format '" + formatName + "'";
    return nullptr;
  }
  if (!(context->oformat->flags & AVFMT_NOFILE)) {
    result = avio_open2(&context->pb, fileName.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (result < 0) {
      *error = "Could not open output file '" + fileName + "': " + FFmpegErrorText(result);
      Free(context);
      return nullptr;
    }
  }
  return std::unique_ptr<OutputSink>(new LibavMuxer(context));
}

LibavMuxer::~LibavMuxer() {
  Finish();
  Free(context_);
}

void LibavMuxer::Free(AVFormatContext* context) {
  if (!(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
  avformat_free_context(context);
}

AVCodecID LibavMuxer::DefaultCodec(AVMediaType type) const {
  return av_guess_codec(context_->oformat, nullptr, context_->url, nullptr, type);
}

int LibavMuxer::WriteHeaderOf(AVDictionary** muxerOptions) { return avformat_write_header(context_, muxerOptions); }

int LibavMuxer::WritePacketOf(AVPacket* packet) { return av_interleaved_write_frame(context_, packet); }

int LibavMuxer::WriteTrailerOf() { return av_write_trailer(context_); }
