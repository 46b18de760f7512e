/*
 * Decodes recordings with FFmpeg to report what they hold, and drives the engine through the
 * option texts the program uses. DecodeFile opens a file into a Demuxer that the caller owns, so
 * its callback can look up each frame's stream, and hands every decoded frame of every decodable
 * stream to that callback. ReadRecording and DecodedPicture are both built on it, and
 * ReadRecording feeds each sound frame to a GapFinder. The task helpers stack: AddTestInputs is
 * used by SetUpRecording, which is used by RecordGenerated. A global environment loads the
 * engine's libraries once, before any test.
 */
#include "tests/encoder/encoder_test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Closes the input on every return path, including DecodeFile's early false, once the caller's
// scope ends.
struct Demuxer {
  AVFormatContext* context = nullptr;
  ~Demuxer() { avformat_close_input(&context); }
};

// One per stream; the context stays null for a stream without a decoder.
struct Decoder {
  AVCodecContext* context = nullptr;
  ~Decoder() { avcodec_free_context(&context); }
};

// Calls onFrame(streamIndex, frame) for every decoded frame of the file.
template <typename OnFrame>
bool DecodeFile(const std::filesystem::path& file, Demuxer& demuxer, OnFrame onFrame) {
  if (avformat_open_input(&demuxer.context, file.c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(demuxer.context, nullptr) < 0) return false;
  // Indexed by stream index, so a packet's stream_index finds its decoder directly.
  std::vector<Decoder> decoders(demuxer.context->nb_streams);
  for (unsigned i = 0; i < demuxer.context->nb_streams; ++i) {
    const AVCodecParameters* parameters = demuxer.context->streams[i]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) continue;
    decoders[i].context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoders[i].context, parameters);
    // Keeps decoded timestamps in the stream's time base, which ReadRecording converts to seconds
    // with.
    decoders[i].context->pkt_timebase = demuxer.context->streams[i]->time_base;
    avcodec_open2(decoders[i].context, codec, nullptr);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // One packet may give no frame or several; each frame is unreffed after the callback so the same
  // AVFrame can be reused.
  const auto drain = [&](int index) {
    while (avcodec_receive_frame(decoders[index].context, frame) >= 0) {
      onFrame(index, frame);
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(demuxer.context, packet) >= 0) {
    const int index = packet->stream_index;
    if (decoders[index].context) {
      avcodec_send_packet(decoders[index].context, packet);
      drain(index);
    }
    av_packet_unref(packet);
  }
  // Sending null makes each decoder give up the frames it still holds back, so the last pictures
  // and sound are not lost.
  for (unsigned i = 0; i < decoders.size(); ++i) {
    if (!decoders[i].context) continue;
    avcodec_send_packet(decoders[i].context, nullptr);
    drain(static_cast<int>(i));
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  return true;
}

// Follows the quiet stretches of a decoded sound's first channel once the sound has begun. A
// recording whose sound starts a little after its picture opens with silence, and the AAC coder
// spreads the onset of the tone into it as a short blip (pre-echo); the quiet between that blip
// and the tone is not a gap, so the sound counts as begun only after 50 ms of steady sound,
// longer than the coder's window.
class GapFinder {
 public:
  void Add(const AVFrame* frame) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    if (format != AV_SAMPLE_FMT_FLTP && format != AV_SAMPLE_FMT_FLT) return;
    rate_ = frame->sample_rate;
    // Interleaved float puts the first channel at every nb_channels-th sample, while the first
    // plane of planar float holds only that channel.
    const int step = format == AV_SAMPLE_FMT_FLT ? frame->ch_layout.nb_channels : 1;
    const auto* samples = reinterpret_cast<const float*>(frame->extended_data[0]);
    for (int i = 0; i < frame->nb_samples; ++i) {
      if (std::fabs(samples[i * step]) < kQuiet) {
        ++quiet_;
        continue;
      }
      if (begun_) {
        longest_ = std::max(longest_, quiet_);
      } else {
        if (quiet_ > kZeroCrossing) steady_ = 0;
        // Before the sound has begun, a quiet run longer than 4 samples restarts the count; at
        // 44100 Hz it has begun after 2205 loud samples (rate / 20, 50 ms). Quiet before that
        // point never counts as a gap.
        begun_ = ++steady_ >= rate_ / 20;
      }
      // A quiet run is measured only when a loud sample ends it, so the silence after the last
      // audible sample is never counted.
      quiet_ = 0;
    }
  }
  // For example, 4410 quiet samples at 44100 Hz give 0.1 s. It gives 0 when no float frame was
  // ever seen.
  double LongestSeconds() const { return rate_ ? static_cast<double>(longest_) / rate_ : 0; }

 private:
  static constexpr float kQuiet = 0.01f;
  static constexpr int64_t kZeroCrossing = 4;  // quiet samples a steady tone passes through
  bool begun_ = false;
  int64_t steady_ = 0;
  int64_t quiet_ = 0;
  int64_t longest_ = 0;
  int rate_ = 0;
};

}  // namespace

std::optional<RecordingFacts> ReadRecording(const std::filesystem::path& file) {
  Demuxer demuxer;
  RecordingFacts facts;
  GapFinder gaps;
  const bool read = DecodeFile(file, demuxer, [&](int index, const AVFrame* frame) {
    const AVStream* stream = demuxer.context->streams[index];
    const bool video = stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // Any frame that is not a picture is counted as sound.
    std::optional<StreamFacts>& slot = video ? facts.video : facts.audio;
    const double start = frame->best_effort_timestamp * av_q2d(stream->time_base);
    // For example, a picture at 25 frames a second lasts 0.04 s, and 1024 samples at 44100 Hz last
    // about 0.023 s.
    const double length = video ? av_q2d(av_inv_q(stream->avg_frame_rate))
                                : static_cast<double>(frame->nb_samples) / frame->sample_rate;
    if (!slot) {
      slot = StreamFacts{};
      slot->codec = avcodec_get_name(stream->codecpar->codec_id);
      slot->width = frame->width;
      slot->height = frame->height;
      slot->frameRate = av_q2d(stream->avg_frame_rate);
      slot->sampleRate = frame->sample_rate;
      slot->startSeconds = start;
    }
    slot->startSeconds = std::min(slot->startSeconds, start);
    // For example, 50 pictures at 25 frames a second, starting at 0 and going on to 1.96, give
    // 1.96 + 0.04 = 2.0 s.
    slot->durationSeconds = std::max(slot->durationSeconds, start + length - slot->startSeconds);
    ++slot->frames;
    if (!video) gaps.Add(frame);
  });
  // Only a failure to open the file or to read its stream info gives nullopt; a file with no
  // decodable frame gives facts with neither stream.
  if (!read) return std::nullopt;
  if (facts.audio) facts.audio->longestGapSeconds = gaps.LongestSeconds();
  return facts;
}

QImage DecodedPicture(const std::filesystem::path& file, int index) {
  Demuxer demuxer;
  QImage picture;
  int seen = 0;
  DecodeFile(file, demuxer, [&](int stream, const AVFrame* frame) {
    if (demuxer.context->streams[stream]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return;
    // Counts pictures in the order the decoders give them out, across every video stream; the
    // whole file is still decoded after the match.
    if (seen++ != index) return;
    // BGR888 has the same byte order as AV_PIX_FMT_BGR24, and the size stays the same, so the
    // scaler only converts the pixel format.
    picture = QImage(frame->width, frame->height, QImage::Format_BGR888);
    SwsContext* scaler = sws_getContext(frame->width, frame->height,
                                        static_cast<AVPixelFormat>(frame->format), frame->width,
                                        frame->height, AV_PIX_FMT_BGR24, SWS_POINT, nullptr,
                                        nullptr, nullptr);
    uint8_t* planes[4] = {picture.bits()};
    // The strides are QImage's, since its rows may be padded past width times 3 bytes.
    int strides[4] = {static_cast<int>(picture.bytesPerLine())};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
  });
  return picture;
}

TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() /
          ("vexlo-encoder-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

// Polls every 20 ms; gives true at once when no task is running.
bool WaitUntilIdle(TFFEncoder& encoder, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (encoder.AnyTaskRunning()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

int AddTestInputs(TFFEncoder& encoder, double seconds, const std::string& picture) {
  TInputOptions input;
  InitInputOptions(&input);
  input.Options = "-f lavfi";
  // Only the picture gets -t, so 0 leaves both inputs without an end.
  if (seconds > 0) input.Options += " -t " + std::to_string(seconds);
  const int task = encoder.AddTask(picture, input);
  if (task < 0) return task;
  InitInputOptions(&input);
  input.Options = "-f lavfi";
  return encoder.AddInput(task, kTestSound, input) < 0 ? -1 : task;
}

int RunUntilFrames(TFFEncoder& encoder, int task, int frames) {
  std::atomic<int> seen{0};
  // Installed before StartTask so no frame is missed. It is cleared after StopTasks, because the
  // lambda refers to the local counter.
  encoder.OnVideoOutputHook = [&](TFFEncoder*, PHookInfo) { ++seen; };
  encoder.StartTask(task);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (seen < frames && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  encoder.StopTasks(true);
  encoder.OnVideoOutputHook = nullptr;
  // Fewer than `frames` when the two minutes ran out first.
  return seen;
}

int SetPreviewOutput(TFFEncoder& encoder, int task, const std::string& adapterName,
                     const std::string& size) {
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = " -f rawrgb  -c:a aac -strict experimental -b:a 128k -ar 44100 -s " + size +
                   " -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40";
  output.VideoOutputHook = true;
  return encoder.SetOutput(task, adapterName, output);
}

int SetUpRecording(TFFEncoder& encoder, const std::string& outputFile,
                   const std::string& outputOptions, double seconds, int hookBits) {
  const int task = AddTestInputs(encoder, seconds);
  if (task < 0) return task;
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = outputOptions;
  output.VideoOutputHook = true;
  output.VideoHookBitsPixel = hookBits;
  if (encoder.SetOutput(task, outputFile, output) < 0) return -1;
  return task;
}

void RecordGenerated(const std::filesystem::path& file, const std::string& outputOptions, double seconds) {
  TFFEncoder encoder;
  const int task = SetUpRecording(encoder, file.string(), outputOptions, seconds);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  encoder.StartTask(task);
  ASSERT_TRUE(WaitUntilIdle(encoder, 120));
  // Stops the tasks even after the wait reports idle, as the capture session does.
  encoder.StopTasks(true);
}

std::vector<std::string> Mp4TopLevelBoxes(const std::filesystem::path& file) {
  std::vector<std::string> boxes;
  std::ifstream in(file, std::ios::binary);
  unsigned char header[16];
  while (in.read(reinterpret_cast<char*>(header), 8)) {
    // The first 4 bytes are the box size, big-endian, and the next 4 are its name. For example, 00
    // 00 00 20 followed by "ftyp" is a 32-byte box whose body of 24 bytes is skipped.
    uint64_t size = (uint64_t{header[0]} << 24) | (uint64_t{header[1]} << 16) | (uint64_t{header[2]} << 8) | header[3];
    uint64_t headerSize = 8;
    if (size == 1) {  // a 64-bit size follows the name
      if (!in.read(reinterpret_cast<char*>(header + 8), 8)) break;
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | header[i];
      headerSize = 16;
    }
    boxes.emplace_back(reinterpret_cast<const char*>(header + 4), 4);
    // A size under the header's also ends the walk, since seeking by it would not move forward;
    // the name is kept either way.
    if (size < headerSize) break;  // 0: the box runs to the end of the file
    // Seeking past the end makes the next read fail, which ends the loop.
    in.seekg(static_cast<std::streamoff>(size - headerSize), std::ios::cur);
  }
  return boxes;
}

namespace {

// The tests load the engine as the program does: from beside the executable, the system's FFmpeg.
class EngineEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    TFFEncoder encoder;
    // Fails in one place when the libraries do not load, before any test runs.
    ASSERT_TRUE(encoder.LoadLibraries("")) << encoder.LastErrorText();
  }
};

// The variable only makes the registration run at static initialization; gtest takes ownership of
// the environment.
const auto* const engineEnvironment = ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace
