/*
 * Routes each unclaimed option to every table that knows it (the video encoder's, the audio
 * encoder's and the muxer's), so one name can land in several dictionaries. A stream specifier
 * narrows this: an audio-targeted option skips the video and muxer tables, and a video-targeted
 * one skips the audio and muxer tables.
 */
#include "encoder/output_option_routing.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace {

bool CodecKnows(const AVCodec* codec, const char* name) {
  const AVClass* generic = avcodec_get_class();
  // The generic codec context table is searched first, so names such as "b" are found before the
  // codec's own table is considered.
  if (av_opt_find(&generic, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ)) return true;
  if (!codec || !codec->priv_class) return false;
  const AVClass* own = codec->priv_class;
  return av_opt_find(&own, name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

}  // namespace

bool RouteOutputOptions(const ParsedOptions& options, const AVCodec* videoCodec,
                        const AVCodec* audioCodec, const OutputSink& sink, OutputOptionSets* sets,
                        std::string* error) {
  for (const OtherOption& option : options.others) {
    const char* name = option.name.c_str();
    const char* value = option.value.c_str();
    bool known = false;
    if (option.target != OptionTarget::Audio && CodecKnows(videoCodec, name)) {
      av_dict_set(&sets->video, name, value, 0);
      known = true;
    }
    if (option.target != OptionTarget::Video && CodecKnows(audioCodec, name)) {
      av_dict_set(&sets->audio, name, value, 0);
      known = true;
    }
    // Only options without a stream specifier can reach the muxer.
    if (option.target == OptionTarget::Any && sink.HasOption(name)) {
      av_dict_set(&sets->muxer, name, value, 0);
      known = true;
    }
    // The first unknown name fails the routing; what was already set stays in `sets`, whose
    // destructor frees it.
    if (!known) {
      *error = "Unrecognized option '" + option.name + "'";
      return false;
    }
  }
  return true;
}
