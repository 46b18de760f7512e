/*
 * Turns decoded sound into encoder frames. Open picks a rate, channel count and sample format the
 * codec accepts, then opens the encoder. Each Consume converts one frame with a resampler that is
 * rebuilt whenever the input changes, places it on the sample clock through KeepOnClock, and
 * appends it to a fifo. EncodeFullFrames takes whole frameSize_ pieces from the fifo, each with a
 * pts that counts samples. LimitTo and KeepUpWith set the sample bounds that Consume,
 * EncodeFullFrames and Finish respect, and Finish flushes the resampler, encodes the rest and
 * drains the encoder.
 */
#include "encoder/audio_stage.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kDefaultBitRate = 128000;
// Sound this far off its timestamps is put back on the task's clock.
constexpr int64_t kDriftToleranceMicros = 100000;

// Walks a list that ends at the first element for which isEnd holds. A null list means the codec
// declares no limit, so every value counts as contained.
template <typename T, typename Terminated>
bool ListContains(const T* list, T value, Terminated isEnd) {
  if (!list) return true;  // no list: anything goes
  for (; !isEnd(*list); ++list)
    if (*list == value) return true;
  return false;
}

// Tries the requested format first, then the source stream's own format, and takes the first of
// these that the codec lists. If neither is listed, it takes the codec's first listed format, or
// S16 when the codec has no list.
AVSampleFormat ChooseSampleFormat(const AVCodec* codec, const AudioStageSettings& settings) {
  const auto isEnd = [](AVSampleFormat f) { return f == AV_SAMPLE_FMT_NONE; };
  for (std::optional<AVSampleFormat> wish :
       {settings.sampleFormat,
        std::optional(static_cast<AVSampleFormat>(settings.source->format))})
    if (wish && *wish != AV_SAMPLE_FMT_NONE && ListContains(codec->sample_fmts, *wish, isEnd))
      return *wish;
  return codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
}

// Picks the listed rate closest to the wanted one, scanning up to the zero that ends the list; on
// a tie the earlier rate stays. For example, the list 44100, 48000 with 32000 wanted gives 44100,
// at a distance of 12100 against 16000.
int ChooseSampleRate(const AVCodec* codec, int wanted) {
  if (!codec->supported_samplerates) return wanted;
  int best = codec->supported_samplerates[0];
  for (const int* rate = codec->supported_samplerates; *rate; ++rate)
    if (std::abs(*rate - wanted) < std::abs(best - wanted)) best = *rate;
  return best;
}

// A count below 1 becomes 2, and so does a count that none of the codec's layouts has, such as 6
// wanted from a codec offering only mono and stereo. The layout list ends at an entry with zero
// channels.
int ChooseChannelCount(const AVCodec* codec, int wanted) {
  if (wanted < 1) wanted = 2;
  if (!codec->ch_layouts) return wanted;
  for (const AVChannelLayout* layout = codec->ch_layouts; layout->nb_channels; ++layout)
    if (layout->nb_channels == wanted) return wanted;
  return 2;  // every sound encoder of the capture session takes stereo
}

}  // namespace

AudioStage::~AudioStage() {
  swr_free(&resampler_);
  av_channel_layout_uninit(&resamplerInput_);
  if (fifo_) av_audio_fifo_free(fifo_);
  av_frame_free(&frame_);
}

bool AudioStage::Open(const AudioStageSettings& settings, AVDictionary** codecOptions,
                      OutputSink* sink, std::string* error) {
  const AVCodec* codec = settings.codec;
  // Rate and channel count fall back to the source stream's own values when the options do not
  // give them.
  const int rate = ChooseSampleRate(codec, settings.sampleRate.value_or(settings.source->sample_rate));
  const int channels = ChooseChannelCount(
      codec, settings.channels.value_or(settings.source->ch_layout.nb_channels));
  const AVSampleFormat format = ChooseSampleFormat(codec, settings);
  const bool opened = encoder_.Open(
      codec,
      [&](AVCodecContext* context) {
        context->sample_rate = rate;
        context->sample_fmt = format;
        av_channel_layout_default(&context->ch_layout, channels);
        // The time base is one sample, so the sample counts that EncodeFromFifo uses as pts are
        // valid timestamps.
        context->time_base = AVRational{1, rate};
        if (!settings.bitRateGiven) context->bit_rate = kDefaultBitRate;
      },
      codecOptions, sink, error);
  if (!opened) return false;
  context_ = encoder_.Context();
  // A codec that reports no fixed frame size keeps the default of 1024. The fifo starts with room
  // for one frame and grows as it is written.
  if (context_->frame_size > 0) frameSize_ = context_->frame_size;
  fifo_ = av_audio_fifo_alloc(context_->sample_fmt, context_->ch_layout.nb_channels, frameSize_);
  frame_ = av_frame_alloc();
  return fifo_ && frame_;
}

// Keeps the resampler while the incoming rate, format and layout match those of the frame that
// built it. Any change rebuilds it, and whatever the old resampler still buffered is dropped.
bool AudioStage::EnsureResampler(const AVFrame* frame) {
  if (resampler_ && frame->sample_rate == resamplerInputRate_ &&
      frame->format == resamplerInputFormat_ &&
      av_channel_layout_compare(&frame->ch_layout, &resamplerInput_) == 0)
    return true;
  swr_free(&resampler_);
  av_channel_layout_uninit(&resamplerInput_);
  // The stored copy of the layout is what the next frame is compared against.
  if (av_channel_layout_copy(&resamplerInput_, &frame->ch_layout) < 0) return false;
  resamplerInputRate_ = frame->sample_rate;
  resamplerInputFormat_ = frame->format;
  // This FFmpeg takes the layouts without const although it only reads them.
  if (swr_alloc_set_opts2(&resampler_, &context_->ch_layout, context_->sample_fmt,
                          context_->sample_rate, const_cast<AVChannelLayout*>(&frame->ch_layout),
                          static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                          nullptr) < 0)
    return false;
  return swr_init(resampler_) >= 0;
}

int AudioStage::Consume(const AVFrame* frame, int64_t timeMicros) {
  if (samplesQueued_ >= endSample_) return 0;
  if (!EnsureResampler(frame)) return 0;  // a frame that cannot be converted is left out
  // swr_get_out_samples bounds the output for this input plus whatever the resampler already
  // holds, so the buffer fits everything swr_convert can return.
  const int capacity = swr_get_out_samples(resampler_, frame->nb_samples);
  uint8_t** converted = nullptr;
  if (av_samples_alloc_array_and_samples(&converted, nullptr, context_->ch_layout.nb_channels,
                                         capacity, context_->sample_fmt, 0) < 0)
    return AVERROR(ENOMEM);
  int count = swr_convert(resampler_, converted, capacity,
                          const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  int result = 0;
  if (count > 0) {
    // KeepOnClock may put silence into the fifo ahead of this sound, or drop the head of this
    // sound and lower count, possibly to 0.
    KeepOnClock(timeMicros, converted, &count);
    // Nothing goes past endSample_. For example, with an end of 48000, 47500 queued and 1024
    // converted, 500 samples are written.
    count = static_cast<int>(std::clamp<int64_t>(endSample_ - samplesQueued_, 0, count));
    if (count > 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), count) < count)
      result = AVERROR(ENOMEM);
    else
      samplesQueued_ += std::max(count, 0);
  }
  av_freep(&converted[0]);
  av_freep(&converted);
  // Whole frames are encoded only after a successful write; a failed write returns its error
  // instead.
  return result < 0 ? result : EncodeFullFrames();
}

// Compares the frame's time with the time of the samples queued so far. At 48000 Hz with 48000
// queued, the expected time is 1000000 µs. A frame at 1250000 drifts by +250000, so 12000 silent
// samples go first. A frame at 900000 drifts by -100000, which is not below the tolerance, so 4800
// samples are cut from its head.
void AudioStage::KeepOnClock(int64_t timeMicros, uint8_t** converted, int* count) {
  // An untimed frame simply follows the previous one.
  if (timeMicros == AV_NOPTS_VALUE) return;
  const int rate = context_->sample_rate;
  const int64_t expected = av_rescale(samplesQueued_, 1000000, rate);
  const int64_t drift = timeMicros - expected;
  // The first sound is placed exactly; later only a real gap or overlap is corrected, so that
  // timestamp jitter does not cut the sound up.
  if (started_ && std::llabs(drift) < kDriftToleranceMicros) return;
  started_ = true;
  int64_t samples = av_rescale(std::llabs(drift), rate, 1000000);
  if (drift > 0) {
    // The silence never reaches past endSample_.
    samples = std::min(samples, endSample_ - samplesQueued_);
    // A gap: silence up to where this sound belongs.
    uint8_t** silence = nullptr;
    if (av_samples_alloc_array_and_samples(&silence, nullptr, context_->ch_layout.nb_channels,
                                           static_cast<int>(samples), context_->sample_fmt, 0) < 0)
      return;
    av_samples_set_silence(silence, 0, static_cast<int>(samples), context_->ch_layout.nb_channels,
                           context_->sample_fmt);
    samplesQueued_ += av_audio_fifo_write(fifo_, reinterpret_cast<void**>(silence),
                                          static_cast<int>(samples));
    av_freep(&silence[0]);
    av_freep(&silence);
  } else {
    // An overlap: the part of this sound that the clock has already passed is left out.
    const int cut = static_cast<int>(std::min<int64_t>(samples, *count));
    // Planar formats keep one buffer per channel. Packed formats keep one interleaved buffer, so
    // one sample frame spans every channel's bytes; packed stereo 16-bit, for example, is one
    // plane of 4 bytes per frame.
    const int planes = av_sample_fmt_is_planar(context_->sample_fmt) ? context_->ch_layout.nb_channels : 1;
    const int bytesPerSample = av_get_bytes_per_sample(context_->sample_fmt) *
                               (planes == 1 ? context_->ch_layout.nb_channels : 1);
    // Shifts the kept samples to the start of each plane in place. A forward copy is correct here
    // because the destination lies before the source.
    for (int plane = 0; plane < planes; ++plane)
      std::copy(converted[plane] + cut * bytesPerSample,
                converted[plane] + *count * bytesPerSample, converted[plane]);
    *count -= cut;
  }
}

// Encodes whole frames while the next one still ends within the picture so far, or while more than
// a second of samples waits in the fifo. For example, at 48000 Hz with frames of 1024, a picture
// end of 10240 and 9216 samples encoded, one frame goes out; the next waits unless the fifo holds
// more than 48000 samples.
int AudioStage::EncodeFullFrames() {
  const int held = context_->sample_rate;  // a second
  while (av_audio_fifo_size(fifo_) >= frameSize_ &&
         (samplesEncoded_ + frameSize_ <= pictureEndSample_ || av_audio_fifo_size(fifo_) > held)) {
    const int result = EncodeFromFifo(frameSize_);
    if (result < 0) return result;
  }
  return 0;
}

int AudioStage::EncodeFromFifo(int samples) {
  av_frame_unref(frame_);
  frame_->nb_samples = samples;
  frame_->format = context_->sample_fmt;
  frame_->sample_rate = context_->sample_rate;
  av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout);
  if (av_frame_get_buffer(frame_, 0) < 0) return AVERROR(ENOMEM);
  av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), samples);
  // The pts is the number of samples encoded before this frame, in the 1/rate time base set by
  // Open.
  frame_->pts = samplesEncoded_;
  samplesEncoded_ += samples;
  return encoder_.Encode(frame_);
}

void AudioStage::LimitTo(int64_t endMicros) {
  // Converts microseconds to samples at the encoder rate; for example, 2500000 µs at 44100 Hz is
  // 110250.
  endSample_ = av_rescale(endMicros, context_->sample_rate, 1000000);
}

void AudioStage::KeepUpWith(int64_t pictureEndMicros) {
  pictureEndSample_ = av_rescale(pictureEndMicros, context_->sample_rate, 1000000);
}

// Flushes the resampler with a null input, encodes what the fifo holds up to endSample_ and drains
// the encoder. If encoding fails, that first error is returned rather than the drain result.
int AudioStage::Finish() {
  int result = 0;
  if (resampler_) {
    // What the resampler still holds.
    uint8_t** rest = nullptr;
    const int capacity = swr_get_out_samples(resampler_, 0);
    if (capacity > 0 && av_samples_alloc_array_and_samples(&rest, nullptr,
                                                           context_->ch_layout.nb_channels,
                                                           capacity, context_->sample_fmt, 0) >= 0) {
      const int count = static_cast<int>(std::clamp<int64_t>(
          endSample_ - samplesQueued_, 0, swr_convert(resampler_, rest, capacity, nullptr, 0)));
      if (count > 0) samplesQueued_ += av_audio_fifo_write(fifo_, reinterpret_cast<void**>(rest), count);
      av_freep(&rest[0]);
      av_freep(&rest);
    }
  }
  // Sound that waited for a picture that never came is left out.
  int64_t remaining = std::min<int64_t>(av_audio_fifo_size(fifo_), endSample_ - samplesEncoded_);
  while (remaining > 0 && result >= 0) {
    // Frames hold at most frameSize_ samples, so the last one may be short.
    const int samples = static_cast<int>(std::min<int64_t>(remaining, frameSize_));
    result = EncodeFromFifo(samples);
    remaining -= samples;
  }
  // The sound ends with its last sample, not with the silence the encoder pads its last frame with.
  encoder_.EndAt(samplesEncoded_);
  const int drained = encoder_.Encode(nullptr);
  return result < 0 ? result : drained;
}
