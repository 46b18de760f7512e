#pragma once
// A task's output through a libavformat muxer.

#include "encoder/output_sink.h"

#include <cstdint>
#include <vector>

class LibavMuxer final : public OutputSink {
 public:
  // The muxer named by -f, or guessed from the file's extension; the file is opened unless the
  // muxer writes none.
  static std::unique_ptr<OutputSink> Open(const std::string& formatName, const std::string& fileName,
                                          std::string* error);
  ~LibavMuxer() override;

  bool WritesFile() const override { return context_->pb != nullptr; }
  AVCodecID DefaultCodec(AVMediaType type) const override;
  bool WantsGlobalHeader() const override { return (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0; }

 private:
  explicit LibavMuxer(AVFormatContext* context) : OutputSink(context) {}
  static void Free(AVFormatContext* context);

  const AVClass* MuxerClass() const override { return context_->oformat->priv_class; }
  int WriteHeaderOf(AVDictionary** muxerOptions) override;
  int WritePacketOf(AVPacket* packet) override;
  // A fragmented recording is rewritten as an ordinary file after its trailer.
  int WriteTrailerOf() override;

  int64_t packetsWritten_ = 0;
  bool writesFragments_ = false;
  // Per stream, where its packets end (in the stream's time base), for the rewrite.
  std::vector<int64_t> streamEnds_;
};
