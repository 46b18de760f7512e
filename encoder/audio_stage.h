#pragma once
// The sound path of a task: decoded sound resampled to the encoder's rate, sample format and
// channel layout, kept on the task's clock (gaps filled with silence, overlaps cut), cut into
// the encoder's frame size and encoded.

#include "encoder/stream_encoder.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <cstdint>
#include <optional>
#include <string>

struct AudioStageSettings {
  const AVCodec* codec = nullptr;
  const AVCodecParameters* source = nullptr;  // the input stream's description
  std::optional<int> sampleRate;               // -ar
  std::optional<int> channels;                 // -ac
  std::optional<AVSampleFormat> sampleFormat;  // -sample_fmt
  bool bitRateGiven = false;                   // -b:a in the options
};

class AudioStage {
 public:
  AudioStage() = default;
  ~AudioStage();
  AudioStage(const AudioStage&) = delete;
  AudioStage& operator=(const AudioStage&) = delete;

  bool Open(const AudioStageSettings& settings, AVDictionary** codecOptions, OutputSink* sink,
            std::string* error);

  // Takes one decoded frame heard at `timeMicros` on the task's clock (AV_NOPTS_VALUE: right
  // after the previous one). Negative when the output cannot be written.
  int Consume(const AVFrame* frame, int64_t timeMicros);
  // No sound after this time is encoded any more (the picture ended there).
  void LimitTo(int64_t endMicros);
  // The picture so far ends here: sound beyond it waits (up to a second of it), so that sound
  // the picture never reaches can still be left out when the recording ends.
  void KeepUpWith(int64_t pictureEndMicros);
  // True once the sound reaches the limit.
  bool Complete() const { return samplesQueued_ >= endSample_; }
  // Encodes what is left and drains the encoder.
  int Finish();

 private:
  bool EnsureResampler(const AVFrame* frame);
  void KeepOnClock(int64_t timeMicros, uint8_t** converted, int* count);
  int EncodeFullFrames();
  int EncodeFromFifo(int samples);

  AVCodecContext* context_ = nullptr;  // owned by encoder_
  StreamEncoder encoder_;
  SwrContext* resampler_ = nullptr;
  AVChannelLayout resamplerInput_{};
  int resamplerInputRate_ = 0;
  int resamplerInputFormat_ = -1;
  AVAudioFifo* fifo_ = nullptr;
  AVFrame* frame_ = nullptr;
  int frameSize_ = 1024;
  int64_t samplesQueued_ = 0;   // everything put into the fifo so far
  int64_t samplesEncoded_ = 0;  // the pts of the next encoded frame
  bool started_ = false;
  int64_t endSample_ = INT64_MAX;  // the sample count not to go beyond
  int64_t pictureEndSample_ = INT64_MAX;  // where the picture ends so far
};
