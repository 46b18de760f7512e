#pragma once
// Decodes the packets of one input stream into frames.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <functional>
#include <string>

class StreamDecoder {
 public:
  StreamDecoder() = default;
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  bool Open(const AVStream* stream, std::string* error);

  // Sends a packet (null: the end of the stream, draining the decoder) and hands every frame
  // that comes out to `onFrame`; stops at the first negative result of `onFrame` and returns it.
  int Decode(const AVPacket* packet, const std::function<int(AVFrame*)>& onFrame);

  AVRational TimeBase() const { return timeBase_; }

 private:
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVRational timeBase_{1, 1000000};
};
