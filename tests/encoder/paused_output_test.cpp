// An output that takes no packets for a while (an in-process preview nobody reads): nothing is
// encoded meanwhile, and the first picture after the pause is a key frame, so a reader that
// arrives then can decode from its first packet.
#include "encoder/output_sink.h"
#include "encoder/picture_pool.h"
#include "encoder/stream_encoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

class PausingOutput final : public OutputSink {
 public:
  PausingOutput() : OutputSink(avformat_alloc_context()) {}
  ~PausingOutput() override { avformat_free_context(context_); }

  bool WritesFile() const override { return false; }
  AVCodecID DefaultCodec(AVMediaType) const override { return AV_CODEC_ID_NONE; }
  bool WantsGlobalHeader() const override { return false; }
  bool TakesPackets() const override { return taking; }

  std::atomic<bool> taking{true};
  std::vector<int64_t> keyFrames;  // the pts of each key frame written
  int64_t packets = 0;

 private:
  const AVClass* MuxerClass() const override { return nullptr; }
  int WriteHeaderOf(AVDictionary**) override { return 0; }
  int WritePacketOf(AVPacket* packet) override {
    ++packets;
    if (packet->flags & AV_PKT_FLAG_KEY) keyFrames.push_back(packet->pts);
    av_packet_unref(packet);
    return 0;
  }
  int WriteTrailerOf() override { return 0; }
};

TEST(PausedOutput, EncodesNothingWhilePausedAndResumesWithAKeyFrame) {
  PausingOutput output;
  StreamEncoder encoder;
  std::string error;
  ASSERT_TRUE(encoder.Open(
      avcodec_find_encoder(AV_CODEC_ID_MPEG4),
      [](AVCodecContext* context) {
        context->width = 64;
        context->height = 48;
        context->pix_fmt = AV_PIX_FMT_YUV420P;
        context->time_base = AVRational{1, 25};
        context->gop_size = 250;
      },
      nullptr, &output, &error))
      << error;

  AVFrame* picture = AllocatePicture(AV_PIX_FMT_YUV420P, 64, 48);
  for (int64_t pts = 0; pts < 12; ++pts) {
    output.taking = pts < 4 || pts >= 8;
    ASSERT_EQ(av_frame_make_writable(picture), 0);
    // A busy pattern that barely moves: cheap to predict, dear to code on its own.
    for (int plane = 0; plane < 3; ++plane)
      for (int i = 0; i < picture->linesize[plane] * (plane ? 24 : 48); ++i)
        picture->data[plane][i] = uint8_t((i * 37 + (i / 7) * 11) % 251);
    picture->data[0][0] = uint8_t(pts);
    picture->pts = pts;
    ASSERT_EQ(encoder.Encode(picture), 0);
  }
  ASSERT_EQ(encoder.Encode(nullptr), 0);
  av_frame_free(&picture);

  EXPECT_EQ(output.packets, 8);
  EXPECT_EQ(output.keyFrames, (std::vector<int64_t>{0, 8}));
}

}  // namespace
