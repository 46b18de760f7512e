#pragma once
// One encoder of a task's output and its stream in the output: frames in, packets written.

#include "encoder/output_sink.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <functional>
#include <string>

class StreamEncoder {
 public:
  StreamEncoder() = default;
  ~StreamEncoder();
  StreamEncoder(const StreamEncoder&) = delete;
  StreamEncoder& operator=(const StreamEncoder&) = delete;

  // Creates the encoder; `configure` fills in the context before it is opened with `options`
  // (the entries it takes are removed). Adds the stream to `sink`.
  bool Open(const AVCodec* codec, const std::function<void(AVCodecContext*)>& configure,
            AVDictionary** options, OutputSink* sink, std::string* error);

  AVCodecContext* Context() const { return context_; }

  // Encodes a frame (null: drain at the end) and writes what comes out; negative when the
  // output cannot be written. A frame is not encoded while the output takes no packets.
  int Encode(const AVFrame* frame);
  // Whether the output takes packets now. The first picture encoded after a pause is a key
  // frame, so a reader that arrives in the middle decodes from its first packet.
  bool OutputTakesPackets();

  // No packet written from now on lasts past `end` (in the encoder's time base): a sound
  // encoder pads a short last frame to its full frame size, and that padding is no sound of
  // the recording.
  void EndAt(int64_t end) { end_ = end; }

 private:
  AVCodecContext* context_ = nullptr;
  AVPacket* packet_ = nullptr;
  OutputSink* sink_ = nullptr;
  int streamIndex_ = -1;
  bool drained_ = false;
  std::atomic<bool> paused_{false};  // asked from the task's worker and the encoder's thread
  int64_t end_ = AV_NOPTS_VALUE;

  int Send(const AVFrame* frame);
};
