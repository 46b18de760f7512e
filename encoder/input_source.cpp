#include "encoder/input_source.h"

#include "encoder/ffmpeg_error.h"
#include "encoder/format_registry.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <chrono>
#include <thread>

namespace {

bool IsCaptureDevice(const AVInputFormat* format) {
  if (!format || !format->priv_class) return false;
  const AVClassCategory category = format->priv_class->category;
  return category == AV_CLASS_CATEGORY_DEVICE_VIDEO_INPUT ||
         category == AV_CLASS_CATEGORY_DEVICE_AUDIO_INPUT;
}

bool HasOption(const AVClass* const* classHolder, const char* name) {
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

}  // namespace

InputSource::~InputSource() { Close(); }

bool InputSource::Open(const std::string& fileName, const ParsedOptions& options,
                       std::string* error) {
  const ResolvedInput input = ResolveInput(options.format, fileName);
  if (!input.error.empty()) {
    *error = input.error;
    return false;
  }
  description_ = (options.format.empty() ? "" : options.format + ":") + fileName;
  durationLimit_ = options.durationMicros.value_or(0);
  const AVClass* formatClass = input.engineFormat ? input.engineFormat->privClass
                               : input.libavFormat ? input.libavFormat->priv_class
                                                   : nullptr;
  AVDictionary* formatOptions = nullptr;
  bool opened = BuildFormatOptions(options, formatClass, &formatOptions, error) &&
                (input.engineFormat ? OpenEngineFormat(input, &formatOptions, error)
                                    : OpenLibavFormat(input, &formatOptions, error));
  av_dict_free(&formatOptions);
  if (!opened) return false;

  live_ = input.engineFormat || IsCaptureDevice(input.libavFormat);
  videoStream_ = av_find_best_stream(context_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  audioStream_ = av_find_best_stream(context_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (videoStream_ < 0) videoStream_ = -1;
  if (audioStream_ < 0) audioStream_ = -1;
  if (videoStream_ < 0 && audioStream_ < 0) {
    *error = "Input '" + fileName + "' has neither picture nor sound";
    Close();
    return false;
  }
  return true;
}

bool InputSource::OpenEngineFormat(const ResolvedInput& input, AVDictionary** formatOptions,
                                   std::string* error) {
  engineFormat_ = input.engineFormat;
  context_ = avformat_alloc_context();
  context_->url = av_strdup(input.url.c_str());
  context_->interrupt_callback = {&InputSource::InterruptCallback, this};
  if (engineFormat_->privDataSize > 0) {
    context_->priv_data = av_mallocz(engineFormat_->privDataSize);
    if (engineFormat_->privClass) {
      *static_cast<const AVClass**>(context_->priv_data) = engineFormat_->privClass;
      av_opt_set_defaults(context_->priv_data);
      privDataHasClass_ = true;
    }
  }
  int result = 0;
  if (engineFormat_->privClass) result = av_opt_set_dict2(context_->priv_data, formatOptions, 0);
  if (result >= 0) result = av_opt_set_dict(context_, formatOptions);
  if (result < 0) {
    *error = "Invalid option for input '" + input.url + "': " + FFmpegErrorText(result);
  } else if ((result = engineFormat_->read_header(context_)) < 0) {
    *error = "Could not open input '" + input.url + "' (" + engineFormat_->name + "): " +
             FFmpegErrorText(result);
  }
  if (result < 0) {
    // A failing read_header has already closed the device itself.
    engineFormat_ = nullptr;
    Close();
    return false;
  }
  return true;
}

bool InputSource::OpenLibavFormat(const ResolvedInput& input, AVDictionary** formatOptions,
                                  std::string* error) {
  context_ = avformat_alloc_context();
  context_->interrupt_callback = {&InputSource::InterruptCallback, this};
  int result = avformat_open_input(&context_, input.url.c_str(), input.libavFormat, formatOptions);
  if (result < 0) {
    *error = "Could not open input '" + input.url + "': " + FFmpegErrorText(result);
    return false;  // avformat_open_input frees the context on failure
  }
  result = avformat_find_stream_info(context_, nullptr);
  if (result < 0) {
    *error = "Could not read the streams of input '" + input.url + "': " + FFmpegErrorText(result);
    Close();
    return false;
  }
  return true;
}

int InputSource::Read(AVPacket* packet, const std::atomic<bool>& stop) {
  for (;;) {
    if (stop || interrupted_) return AVERROR_EXIT;
    const int result = engineFormat_ ? engineFormat_->read_packet(context_, packet)
                                     : av_read_frame(context_, packet);
    if (result == AVERROR(EAGAIN)) {
      // Devices without data yet; the engine's own devices already waited up to a second.
      if (!engineFormat_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (result < 0) return result;
    if (packet->stream_index == videoStream_ || packet->stream_index == audioStream_) return 0;
    av_packet_unref(packet);
  }
}

void InputSource::Close() {
  if (!context_) return;
  if (engineFormat_) {
    if (engineFormat_->read_close) engineFormat_->read_close(context_);
    engineFormat_ = nullptr;
  }
  if (!context_->iformat) {
    // The engine's own formats: the private record is ours to free.
    if (privDataHasClass_) av_opt_free(context_->priv_data);
    av_freep(&context_->priv_data);
    avformat_free_context(context_);
    context_ = nullptr;
    return;
  }
  avformat_close_input(&context_);
}

int InputSource::InterruptCallback(void* opaque) {
  return static_cast<InputSource*>(opaque)->interrupted_ ? 1 : 0;
}
