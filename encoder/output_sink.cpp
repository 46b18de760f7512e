/*
 * Writes an output through either an engine format's callbacks or a libavformat muxer, chosen in
 * Open from the -f name. For an engine format the context carries only the url and private data,
 * and header, packets and trailer go to its callbacks. Otherwise libavformat writes, adding
 * crash-safe options and rewriting a fragmented recording at the end. The expected order of calls
 * is Open, AddStream for each encoder, WriteHeader, WritePacket and then Finish; the destructor
 * finishes and closes whatever is left.
 */
#include "encoder/output_sink.h"

#include "encoder/crash_safe_muxing.h"
#include "encoder/ffmpeg_error.h"
#include "encoder/recording_remux.h"

extern "C" {
#include <libavutil/opt.h>
}

OutputSink::~OutputSink() {
  Finish();
  Close();
}

bool OutputSink::Open(const std::string& formatName, const std::string& fileName,
                      std::string* error) {
  // Engine formats are found only by an explicit name; an empty name always goes to libavformat,
  // which guesses from the file's extension.
  engineFormat_ = formatName.empty() ? nullptr : FindEngineOutputFormat(formatName);
  if (engineFormat_) {
    context_ = avformat_alloc_context();
    context_->url = av_strdup(fileName.c_str());
    if (engineFormat_->privDataSize > 0) {
      context_->priv_data = av_mallocz(engineFormat_->privDataSize);
      if (engineFormat_->privClass) {
        *static_cast<const AVClass**>(context_->priv_data) = engineFormat_->privClass;
        av_opt_set_defaults(context_->priv_data);
        privDataHasClass_ = true;
      }
    }
    return true;
  }
  int result = avformat_alloc_output_context2(
      &context_, nullptr, formatName.empty() ? nullptr : formatName.c_str(), fileName.c_str());
  if (result < 0 || !context_) {
    *error = formatName.empty()
                 ? "Unable to find a suitable output format for '" + fileName + "'"
                 : "Unknown output format '" + formatName + "'";
    return false;
  }
  if (!(context_->oformat->flags & AVFMT_NOFILE)) {
    result = avio_open2(&context_->pb, fileName.c_str(), AVIO_FLAG_WRITE, nullptr, nullptr);
    if (result < 0) {
      *error = "Could not open output file '" + fileName + "': " + FFmpegErrorText(result);
      // Close frees the context and leaves context_ null for the destructor.
      Close();
      return false;
    }
  }
  return true;
}

// Engine contexts never open pb here, so this is false for them.
bool OutputSink::WritesFile() const { return context_ && context_->pb; }

AVCodecID OutputSink::DefaultCodec(AVMediaType type) const {
  if (engineFormat_)
    return type == AVMEDIA_TYPE_VIDEO ? engineFormat_->videoCodec : engineFormat_->audioCodec;
  return av_guess_codec(context_->oformat, nullptr, context_->url, nullptr, type);
}

bool OutputSink::WantsGlobalHeader() const {
  return engineFormat_ ? (engineFormat_->flags & AVFMT_GLOBALHEADER) != 0
                       : (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0;
}

bool OutputSink::HasOption(const char* name) const {
  const AVClass* formatClass =
      engineFormat_ ? engineFormat_->privClass : context_->oformat->priv_class;
  const AVClass* contextClass = avformat_get_class();
  // The format's private table is searched first, then the generic format context table; a null
  // private class is skipped.
  for (const AVClass** holder : {&formatClass, &contextClass})
    if (*holder && av_opt_find(holder, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) return true;
  return false;
}

AVStream* OutputSink::AddStream(const AVCodecContext* encoder) {
  AVStream* stream = avformat_new_stream(context_, nullptr);
  if (!stream) return nullptr;
  avcodec_parameters_from_context(stream->codecpar, encoder);
  // The header may change the stream's time base, which is why WritePacket rescales into
  // stream->time_base rather than the encoder's.
  stream->time_base = encoder->time_base;
  if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
    stream->avg_frame_rate = encoder->framerate;
    stream->r_frame_rate = encoder->framerate;
  }
  return stream;
}

bool OutputSink::WriteHeader(AVDictionary** muxerOptions, std::string* error) {
  int result = 0;
  if (engineFormat_) {
    // Each av_opt_set_dict takes out the keys it sets, so the private table claims its options
    // first, the context gets the rest, and any leftovers stay for the caller.
    if (privDataHasClass_) result = av_opt_set_dict(context_->priv_data, muxerOptions);
    if (result >= 0) result = av_opt_set_dict(context_, muxerOptions);
    if (result >= 0 && engineFormat_->write_header) result = engineFormat_->write_header(context_);
  } else {
    if (WritesFile()) AddCrashSafeOptions(context_->oformat, muxerOptions);
    result = avformat_write_header(context_, muxerOptions);
    if (result >= 0) writesFragments_ = WritesFile() && WritesFragments(context_);
  }
  if (result < 0) {
    *error = "Could not write the header of output '" + std::string(context_->url) +
             "': " + FFmpegErrorText(result);
    return false;
  }
  // Finish writes a trailer only once this is set.
  headerWritten_ = true;
  return true;
}

int OutputSink::WritePacket(AVPacket* packet, AVRational timeBase) {
  // The mutex serializes WritePacket calls, so packets from different streams never reach the
  // muxer at the same time.
  std::lock_guard lock(writeMutex_);
  AVStream* stream = context_->streams[packet->stream_index];
  // Rescales from the caller's time base, e.g. pts 3 in 1/30 becomes 1536 in 1/15360.
  av_packet_rescale_ts(packet, timeBase, stream->time_base);
  if (!engineFormat_) {
    ++packetsWritten_;
    return av_interleaved_write_frame(context_, packet);
  }
  // An engine format without write_packet discards packets and reports success; either way the
  // packet is left empty afterwards.
  const int result = engineFormat_->write_packet ? engineFormat_->write_packet(context_, packet) : 0;
  av_packet_unref(packet);
  return result;
}

int OutputSink::Finish() {
  if (!headerWritten_) return 0;
  // Cleared first so that a second Finish, such as the destructor's after an explicit call,
  // returns 0 without writing another trailer.
  headerWritten_ = false;
  if (engineFormat_) return engineFormat_->write_trailer ? engineFormat_->write_trailer(context_) : 0;
  const int result = av_write_trailer(context_);
  if (result >= 0 && packetsWritten_ > 0 && writesFragments_) {
    // The fragments become an ordinary file; should that fail, the fragmented one still plays.
    avio_closep(&context_->pb);
    RewriteRecording(context_->url, context_->oformat->name, nullptr);
  }
  return result;
}

void OutputSink::Close() {
  if (!context_) return;
  if (engineFormat_) {
    // The private data's option values are released before the block itself is freed.
    if (privDataHasClass_) av_opt_free(context_->priv_data);
    av_freep(&context_->priv_data);
  } else if (!(context_->oformat->flags & AVFMT_NOFILE)) {
    avio_closep(&context_->pb);
  }
  avformat_free_context(context_);
  // Nulling context_ makes a repeated Close do nothing.
  context_ = nullptr;
}
