/*
 * Writes a task's output through libavformat. Open allocates the context and opens the file unless
 * the muxer writes none. The header gets crash-safe options when a file is written, each packet
 * extends its stream's recorded end, and after the trailer a fragmented recording is rewritten
 * using those ends. The destructor finishes the output before freeing it.
 */
#include "encoder/libav_muxer.h"

#include "encoder/crash_safe_muxing.h"
#include "encoder/ffmpeg_error.h"
#include "encoder/recording_remux.h"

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

int LibavMuxer::WriteHeaderOf(AVDictionary** muxerOptions) {
  if (WritesFile()) AddCrashSafeOptions(context_->oformat, muxerOptions);
  const int result = avformat_write_header(context_, muxerOptions);
  // Whether fragments are written is decided only after a successful header, from the context as
  // the header left it.
  if (result >= 0) writesFragments_ = WritesFile() && WritesFragments(context_);
  return result;
}

int LibavMuxer::WritePacketOf(AVPacket* packet) {
  ++packetsWritten_;
  if (packet->pts != AV_NOPTS_VALUE) {
    // New entries start unknown; the vector grows to cover every stream of the context.
    streamEnds_.resize(context_->nb_streams, AV_NOPTS_VALUE);
    int64_t& end = streamEnds_[packet->stream_index];
    // The latest end is kept: pts 900 with duration 100 gives 1000, and a later pts 950 with
    // duration 20 leaves it at 1000.
    if (end == AV_NOPTS_VALUE || packet->pts + packet->duration > end) end = packet->pts + packet->duration;
  }
  // The end is recorded before this call, because av_interleaved_write_frame takes the packet's
  // reference and leaves the packet blank.
  return av_interleaved_write_frame(context_, packet);
}

int LibavMuxer::WriteTrailerOf() {
  const int result = av_write_trailer(context_);
  // There is no rewrite when nothing was written or when the header did not produce fragments.
  if (result >= 0 && packetsWritten_ > 0 && writesFragments_) {
    // The fragments become an ordinary file; should that fail, the fragmented one still plays.
    avio_closep(&context_->pb);
    // avio_closep has already nulled pb, so the rewrite reads a finished file and Free's later
    // close does nothing.
    const RemuxResult rewrite = RewriteRecording(context_->url, context_->oformat->name, nullptr, streamEnds_);
    // A failed rewrite is only logged; the trailer's result is still what is returned.
    if (!rewrite.ok) av_log(context_, AV_LOG_WARNING, "%s\n", rewrite.error.c_str());
  }
  return result;
}
