// What a 1920x1080 MJPEG camera costs per frame: the engine's decoder and picture converter turn
// each frame into the YUV 4:2:0 picture the encoders take. The ffmpeg tool decodes and converts
// the same MJPEG stream in the same run; the ratio says how the engine's path compares.

#include "encoder/picture_converter.h"
#include "encoder/stream_decoder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Frames = 150;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A camera-like stream: full-range 4:2:2 JPEG pictures of a moving pattern.
bool MakeStream(const fs::path& file) {
  const std::string command =
      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v " +
      std::to_string(Frames) + " -c:v mjpeg -q:v 4 -pix_fmt yuvj422p " + file.string();
  return std::system(command.c_str()) == 0;
}

// Seconds the engine's decoder and converter take for every frame of the stream; -1 on failure.
double EnginePath(const fs::path& file, int* frames) {
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, file.c_str(), nullptr, nullptr) < 0) return -1;
  if (avformat_find_stream_info(input, nullptr) < 0) return -1;
  StreamDecoder decoder;
  std::string error;
  if (!decoder.Open(input->streams[0], &error)) return -1;
  PictureConverter converter;
  AVFrame* target = av_frame_alloc();
  target->format = AV_PIX_FMT_YUV420P;
  target->width = 1920;
  target->height = 1080;
  av_frame_get_buffer(target, 0);
  AVPacket* packet = av_packet_alloc();
  bool converted = true;
  const auto onFrame = [&](AVFrame* frame) {
    converted = converted && converter.Convert(frame, target);
    ++*frames;
    return 0;
  };
  const auto start = Clock::now();
  while (av_read_frame(input, packet) >= 0) {
    decoder.Decode(packet, onFrame);
    av_packet_unref(packet);
  }
  decoder.Decode(nullptr, onFrame);
  const double seconds = Seconds(start);
  av_packet_free(&packet);
  av_frame_free(&target);
  avformat_close_input(&input);
  return converted ? seconds : -1;
}

double ToolPath(const fs::path& file, const std::string& threads) {
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error " + threads + " -i " + file.string() +
                              " -pix_fmt yuv420p -f null -";
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) return -1;
  return Seconds(start);
}

}  // namespace

int main() {
  const fs::path file = fs::temp_directory_path() / "vexlo_mjpeg_bench.mjpeg";
  if (!MakeStream(file)) {
    std::fprintf(stderr, "the ffmpeg tool could not make the MJPEG stream\n");
    return 1;
  }
  int frames = 0;
  const double engine = EnginePath(file, &frames);
  const double toolOneThread = ToolPath(file, "-threads 1");
  const double tool = ToolPath(file, "");
  fs::remove(file);
  if (engine < 0 || toolOneThread < 0 || tool < 0 || frames != Frames) {
    std::fprintf(stderr, "a path failed (engine %.3f s, %d frames; tool %.3f / %.3f s)\n", engine, frames,
                 toolOneThread, tool);
    return 1;
  }
  const auto perFrame = [](double seconds) { return seconds * 1000 / Frames; };
  std::printf("MJPEG 1920x1080, %d frames, decode + conversion to yuv420p\n", Frames);
  std::printf("%-34s %10s %12s\n", "path", "ms/frame", "ratio");
  std::printf("%-34s %10.2f %12s\n", "engine (decoder + converter)", perFrame(engine), "1.00");
  std::printf("%-34s %10.2f %12.2f\n", "ffmpeg tool, one decoder thread", perFrame(toolOneThread), engine / toolOneThread);
  std::printf("%-34s %10.2f %12.2f\n", "ffmpeg tool, its default threads", perFrame(tool), engine / tool);
  std::printf("(ratio = engine time / tool time; the tool's times include its start-up)\n");
  return 0;
}
