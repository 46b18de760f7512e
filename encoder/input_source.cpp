/*
 * Opens a task input. It resolves the -f name, builds the matching reader, collects the format
 * options from the parsed text and from any redirect, opens the context, and picks the best
 * picture stream and the best sound stream. Read passes on only packets of those two streams and
 * retries while a device has nothing yet. One atomic flag, set by Interrupt, ends Read and,
 * through the context's interrupt callback, also makes libavformat's blocking calls give up.
 */
#include "encoder/input_source.h"

#include "encoder/engine_demuxer.h"
#include "encoder/format_registry.h"
#include "encoder/input_resolver.h"
#include "encoder/libav_demuxer.h"

#include <algorithm>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cctype>

namespace {

bool HasOption(const AVClass* const* classHolder, const char* name) {
  // A null class has no options. The cast only satisfies av_opt_find, which takes a non-const
  // pointer to the class pointer and searches it as a fake object.
  return *classHolder &&
         av_opt_find(const_cast<const AVClass**>(classHolder), name, nullptr, 0,
                     AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// Places every option of the text where the ffmpeg tool would: the device options derived from
// -r, -s, -ar and -ac, then the remaining names in the format's or the demuxer context's tables.
bool BuildFormatOptions(const ParsedOptions& options, const AVClass* formatClass,
                        AVDictionary** dict, std::string* error) {
  const AVClass* contextClass = avformat_get_class();
  if (options.frameRate) av_dict_set(dict, "framerate", options.frameRateText.c_str(), 0);
  if (options.size) av_dict_set(dict, "video_size", options.sizeText.c_str(), 0);
  if (options.sampleRate)
    av_dict_set(dict, "sample_rate", std::to_string(*options.sampleRate).c_str(), 0);
  if (options.channels)
    av_dict_set(dict, "channels", std::to_string(*options.channels).c_str(), 0);
  // The device options from -r, -s, -ar and -ac are set unconditionally, but sample_fmt is added
  // only when the format's own table has it.
  if (options.sampleFormat && HasOption(&formatClass, "sample_fmt"))
    av_dict_set(dict, "sample_fmt", options.sampleFormatText.c_str(), 0);
  for (const OtherOption& other : options.others) {
    if (HasOption(&formatClass, other.name.c_str()) ||
        HasOption(&contextClass, other.name.c_str())) {
      av_dict_set(dict, other.name.c_str(), other.value.c_str(), 0);
      continue;
    }
    *error = "Unrecognized option '" + other.name + "'";
    return false;
  }
  return true;
}

// A camera's format as its maker names it: the codec, or the packed layouts by their FourCC.
std::string VideoFormatName(const AVCodecParameters* codec) {
  std::string name;
  if (codec->codec_id != AV_CODEC_ID_RAWVIDEO) {
    name = avcodec_get_name(codec->codec_id);
  } else if (codec->format == AV_PIX_FMT_YUYV422) {
    name = "YUYV";
  } else if (codec->format == AV_PIX_FMT_UYVY422) {
    name = "UYVY";
  } else if (const char* pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(codec->format))) {
    name = pixelFormat;
  }
  // Upper-casing makes codec and pixel-format names match the maker's spelling, e.g. "mjpeg"
  // becomes "MJPEG" and "nv12" becomes "NV12"; a format without a name gives an empty string.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return name;
}

}  // namespace

std::unique_ptr<InputSource> InputSource::Open(const std::string& fileName, const ParsedOptions& options,
                                               std::string* error) {
  // Only a size and rate the text actually gave are passed on, empty otherwise, so a redirect can
  // tell what was asked.
  const InputRequest request{fileName, options.size ? options.sizeText : "",
                             options.frameRate ? options.frameRateText : ""};
  const ResolvedInput input = ResolveInput(options.format, request);
  if (!input.error.empty()) {
    *error = input.error;
    return nullptr;
  }
  std::unique_ptr<InputSource> source;
  const AVClass* formatClass = nullptr;
  if (input.engineFormat) {
    source = std::make_unique<EngineDemuxer>(*input.engineFormat);
    formatClass = input.engineFormat->privClass;
  } else {
    source = std::make_unique<LibavDemuxer>(input.libavFormat);
    // Without -f both formats are null, so the probed input has no private table and only the
    // demuxer context's table can accept other names.
    formatClass = input.libavFormat ? input.libavFormat->priv_class : nullptr;
  }
  source->description_ = (options.format.empty() ? "" : options.format + ":") + fileName;
  source->durationLimit_ = options.durationMicros.value_or(0);
  AVDictionary* formatOptions = nullptr;
  const bool built = BuildFormatOptions(options, formatClass, &formatOptions, error);
  // What a redirect negotiated from the asked size and rate replaces them.
  for (const auto& [name, value] : input.options) av_dict_set(&formatOptions, name.c_str(), value.c_str(), 0);
  // A failed build skips opening entirely and keeps BuildFormatOptions' message in `error`.
  const bool opened = built &&
                      source->OpenContext(input.url, &formatOptions, error);
  // The dictionary is freed whatever OpenContext left in it.
  av_dict_free(&formatOptions);
  // Returning null destroys the source, which releases a context that opened but had no usable
  // stream.
  if (!opened || !source->FindStreams(fileName, error)) return nullptr;
  return source;
}

TVideoInputMode InputSource::VideoMode() const {
  TVideoInputMode mode;
  if (videoStream_ < 0) return mode;
  const AVStream* stream = context_->streams[videoStream_];
  const AVCodecParameters* codec = stream->codecpar;
  mode.Width = codec->width;
  mode.Height = codec->height;
  mode.Format = VideoFormatName(codec);
  // avg_frame_rate is preferred, with r_frame_rate as the fallback; a rate with a zero numerator
  // or denominator leaves FramesPerSecond at its default.
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) mode.FramesPerSecond = av_q2d(rate);
  return mode;
}

bool InputSource::FindStreams(const std::string& fileName, std::string* error) {
  // av_find_best_stream returns negative error codes; clamping them makes -1 the only value
  // meaning "no stream".
  videoStream_ = std::max(av_find_best_stream(context_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0), -1);
  audioStream_ = std::max(av_find_best_stream(context_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0), -1);
  if (videoStream_ >= 0 || audioStream_ >= 0) return true;
  *error = "Input '" + fileName + "' has neither picture nor sound";
  return false;
}

int InputSource::Read(AVPacket* packet, const std::atomic<bool>& stop) {
  for (;;) {
    // Checked before every read, so a stop that arrives during a run of EAGAIN retries still ends
    // the loop.
    if (stop || interrupted_) return AVERROR_EXIT;
    const int result = ReadPacket(packet);
    if (result == AVERROR(EAGAIN)) continue;
    if (result < 0) return result;
    if (packet->stream_index == videoStream_ || packet->stream_index == audioStream_) return 0;
    // Packets of any other stream are released and the loop reads on.
    av_packet_unref(packet);
  }
}

void InputSource::MakeInterruptible(AVFormatContext* context) {
  // The callback receives this object as its opaque pointer, so the source must outlive every use
  // of the context.
  context->interrupt_callback = {&InputSource::InterruptCallback, this};
}

int InputSource::InterruptCallback(void* opaque) {
  return static_cast<InputSource*>(opaque)->interrupted_ ? 1 : 0;
}
