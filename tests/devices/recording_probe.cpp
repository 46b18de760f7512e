/*
 * Decodes every stream of a media file with FFmpeg and condenses the result into a
 * RecordingContents: the picture size, a per-picture mean luma and changed flag, and the first
 * audio channel's samples, length, RMS and tone frequency. ProbeRecording opens a decoder for each
 * stream it can decode and sends each packet to its stream's decoder. One shared lambda drains the
 * decoded frames, and each decoder is flushed before everything is freed. ToneAmplitude later
 * works only on the stored samples.
 */
#include "tests/devices/recording_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// One sample of channel 0 as a value in [-1, 1].
double FirstChannelSample(const AVFrame* frame, int index) {
  const auto format = static_cast<AVSampleFormat>(frame->format);
  // Packed formats interleave the channels, so channel 0's sample i sits at i times the channel
  // count: in stereo s16, sample 3 is int16 element 6. Planar formats keep channel 0 alone in
  // plane 0.
  const int stride = av_sample_fmt_is_planar(format) ? 1 : frame->ch_layout.nb_channels;
  const uint8_t* data = frame->extended_data[0];
  // Mapping planar formats to their packed form lets one case serve both layouts; any other
  // format, such as U8, reads as 0.
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_FLT: return reinterpret_cast<const float*>(data)[index * stride];
    // Dividing by 32768 maps -32768 to exactly -1.0, and 16000 to about 0.488.
    case AV_SAMPLE_FMT_S16: return reinterpret_cast<const int16_t*>(data)[index * stride] / 32768.0;
    case AV_SAMPLE_FMT_S32: return reinterpret_cast<const int32_t*>(data)[index * stride] / 2147483648.0;
    case AV_SAMPLE_FMT_DBL: return reinterpret_cast<const double*>(data)[index * stride];
    default: return 0;
  }
}

// Mean absolute difference of the first plane of two frames of the same size.
double PlaneDifference(const AVFrame* a, const std::vector<uint8_t>& previous) {
  double sum = 0;
  size_t i = 0;
  for (int y = 0; y < a->height; ++y) {
    // The frame's rows lie linesize apart, while previous is packed at width bytes per row, so i
    // walks the packed copy. previous must hold width*height bytes.
    for (int x = 0; x < a->width; ++x, ++i) sum += std::abs(a->data[0][y * a->linesize[0] + x] - previous[i]);
  }
  return sum / (static_cast<double>(a->width) * a->height);
}

// The frequency of a tone from its zero crossings, measured over the stretch where the tone is.
// A crossing counts only when the sound swings past a small level on the other side, so the
// coder's noise around zero in silent stretches (a late start, a lost device) adds none.
class ToneCrossings {
 public:
  void Add(double sample, int64_t index) {
    // Samples within 0.02 of zero give side 0, which leaves side_ unchanged, so quiet noise cannot
    // flip it.
    const int side = sample > kLevel ? 1 : sample < -kLevel ? -1 : 0;
    if (side == 0 || side == side_) return;
    // The first side reached is only remembered; crossings count from the first change of side
    // after it.
    if (side_ != 0) {
      if (count_ == 0) first_ = index;
      last_ = index;
      ++count_;
    }
    side_ = side;
  }
  double Frequency(int rate) const {
    if (count_ < 2 || rate <= 0) return 0;
    // count_-1 crossings span last_-first_ samples, and there are two per period. For example, 441
    // crossings over 22050 samples at 44100 Hz give 440/2/0.5 = 440 Hz.
    return static_cast<double>(count_ - 1) / 2 / (static_cast<double>(last_ - first_) / rate);
  }

 private:
  static constexpr double kLevel = 0.02;
  int side_ = 0;
  int64_t count_ = 0;
  int64_t first_ = 0;
  int64_t last_ = 0;
};

}  // namespace

std::optional<RecordingContents> ProbeRecording(const std::filesystem::path& file) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  if (avformat_find_stream_info(format, nullptr) < 0) {
    avformat_close_input(&format);
    return std::nullopt;
  }
  RecordingContents contents;
  // Indexed by stream index so that a packet's stream_index picks its decoder; the entry stays
  // null where no decoder could be opened.
  std::vector<AVCodecContext*> decoders(format->nb_streams, nullptr);
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* parameters = format->streams[i]->codecpar;
    // With several video streams, the last one's rate is kept.
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) contents.frameRate = format->streams[i]->avg_frame_rate;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) continue;
    decoders[i] = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i], parameters);
    // Freeing nulls the entry, so packets of that stream are skipped.
    if (avcodec_open2(decoders[i], codec, nullptr) < 0) avcodec_free_context(&decoders[i]);
  }

  std::vector<uint8_t> previousPlane;
  double sumSquares = 0;
  int64_t samples = 0;
  ToneCrossings crossings;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Recomputed for each picture, so only the last picture's value remains.
  auto neighbourContrast = [](const AVFrame* picture) {
    double sum = 0;
    for (int y = 0; y < picture->height; ++y) {
      const uint8_t* row = picture->data[0] + y * picture->linesize[0];
      for (int x = 1; x < picture->width; ++x) sum += std::abs(row[x] - row[x - 1]);
    }
    return sum / (static_cast<double>(picture->width - 1) * picture->height);
  };
  auto drain = [&](AVCodecContext* decoder) {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        ++contents.videoFrames;
        contents.width = frame->width;
        contents.height = frame->height;
        contents.neighbourContrast = neighbourContrast(frame);
        const size_t planeSize = static_cast<size_t>(frame->width) * frame->height;
        // The first picture, and any picture whose size differs from the last, counts as
        // unchanged. A picture counts as changed above a mean difference of one luma level.
        const bool changed = previousPlane.size() == planeSize && PlaneDifference(frame, previousPlane) > 1.0;
        if (changed) ++contents.changedFrames;
        contents.frameChanged.push_back(changed);
        double luma = 0;
        for (int y = 0; y < frame->height; ++y)
          for (int x = 0; x < frame->width; ++x) luma += frame->data[0][y * frame->linesize[0] + x];
        contents.frameLuma.push_back(luma / static_cast<double>(planeSize));
        // The copy comes after the comparison, row by row, because linesize may exceed width.
        previousPlane.resize(planeSize);
        for (int y = 0; y < frame->height; ++y) {
          std::copy_n(frame->data[0] + y * frame->linesize[0], frame->width,
                      previousPlane.begin() + static_cast<std::ptrdiff_t>(y) * frame->width);
        }
      } else if (decoder->codec_type == AVMEDIA_TYPE_AUDIO) {
        for (int i = 0; i < frame->nb_samples; ++i, ++samples) {
          const double sample = FirstChannelSample(frame, i);
          contents.audioSamples.push_back(static_cast<float>(sample));
          sumSquares += sample * sample;
          // samples runs across all frames, so crossing positions stay continuous between frames.
          crossings.Add(sample, samples);
        }
        contents.audioSeconds += static_cast<double>(frame->nb_samples) / frame->sample_rate;
        // The last frame's rate is kept.
        contents.audioRate = frame->sample_rate;
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    AVCodecContext* decoder = decoders[static_cast<size_t>(packet->stream_index)];
    if (decoder) {
      if (avcodec_send_packet(decoder, packet) < 0) contents.decodeErrors = true;
      drain(decoder);
    }
    av_packet_unref(packet);
  }
  for (AVCodecContext* decoder : decoders) {
    if (!decoder) continue;
    // A null packet puts the decoder into draining, which releases frames it still holds back.
    avcodec_send_packet(decoder, nullptr);
    drain(decoder);
  }
  // This guard avoids dividing by zero when there is no sound.
  if (samples > 0) {
    contents.audioRms = std::sqrt(sumSquares / static_cast<double>(samples));
    contents.audioFrequency = crossings.Frequency(contents.audioRate);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  for (AVCodecContext*& decoder : decoders) avcodec_free_context(&decoder);
  avformat_close_input(&format);
  return contents;
}

double ToneAmplitude(const RecordingContents& contents, double hz) {
  // This skips the first half second, e.g. 22050 samples at 44100 Hz.
  const auto from = static_cast<std::size_t>(contents.audioRate / 2);
  if (contents.audioRate <= 0 || contents.audioSamples.size() <= from) return 0;
  // Goertzel's single-frequency transform.
  const double step = 2 * 3.14159265358979323846 * hz / contents.audioRate;
  const double coefficient = 2 * std::cos(step);
  double previous = 0, beforePrevious = 0;
  for (std::size_t i = from; i < contents.audioSamples.size(); ++i) {
    const double current = contents.audioSamples[i] + coefficient * previous - beforePrevious;
    beforePrevious = previous;
    previous = current;
  }
  const double power = previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
  // A steady sine of amplitude A over N samples gives a power of about (A*N/2)^2, so this returns
  // about A. max keeps rounding from producing a negative root.
  return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(contents.audioSamples.size() - from);
}
