#pragma once
// Sends each option of an output text that is not one of the well-known ones to the encoder or
// the muxer whose AVOption table knows it, as the ffmpeg tool does.

#include "encoder/option_parser.h"
#include "encoder/output_sink.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <string>

struct OutputOptionSets {
  OutputOptionSets() = default;
  ~OutputOptionSets() {
    av_dict_free(&video);
    av_dict_free(&audio);
    av_dict_free(&muxer);
  }
  OutputOptionSets(const OutputOptionSets&) = delete;
  OutputOptionSets& operator=(const OutputOptionSets&) = delete;

  AVDictionary* video = nullptr;
  AVDictionary* audio = nullptr;
  AVDictionary* muxer = nullptr;
};

// `videoCodec` or `audioCodec` may be null when the output has no such stream. False with the
// option named in `error` when no table knows it.
bool RouteOutputOptions(const ParsedOptions& options, const AVCodec* videoCodec,
                        const AVCodec* audioCodec, const OutputSink& sink, OutputOptionSets* sets,
                        std::string* error);
