// The cost of one 1920x1080 BGR24 frame through the capture path: the driver's callback copies it
// into a packet and queues it, read_packet hands it out. Compared with a plain copy of the frame.

#include "devices/vfwcapture.h"
#include "platform/sim/scripted_capture_driver.h"
#include "platform/sim/test_pattern_picture.h"
#include "tests/devices/device_test_support.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr size_t FrameBytes = static_cast<size_t>(Width) * Height * 3;

void PlainCopy(benchmark::State& state) {
  const std::vector<uint8_t> frame(FrameBytes, 7);
  std::vector<uint8_t> target(FrameBytes);
  for (auto _ : state) {
    std::memcpy(target.data(), frame.data(), FrameBytes);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PlainCopy)->Unit(benchmark::kMicrosecond);

void CallbackQueueAndRead(benchmark::State& state) {
  ScriptedCaptureDriverSystem drivers;
  drivers.format.biWidth = Width;
  drivers.format.biHeight = Height;
  ScopedSimulatedPlatform platform;
  platform.UseCaptureDrivers(&drivers);
  DeviceContext device("vfwcapture", "0", {{"framerate", "30"}});
  if (device.ReadHeader() != 0) {
    state.SkipWithError("vfwcapture did not open");
    return;
  }
  const std::vector<uint8_t> frame(FrameBytes, 7);
  AVPacket* packet = av_packet_alloc();
  uint32_t time = 0;
  for (auto _ : state) {
    drivers.DeliverFrame(frame.data(), static_cast<uint32_t>(FrameBytes), time += 33);
    if (device.ReadPacket(packet) != static_cast<int>(FrameBytes)) {
      state.SkipWithError("frame did not come through");
      break;
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
}
BENCHMARK(CallbackQueueAndRead)->Unit(benchmark::kMicrosecond);

// The test camera must draw a 1920x1080 frame well within the 33 ms of a 30 fps frame.
void TestCameraFrame(benchmark::State& state) {
  const TestPatternPicture picture(Width, Height);
  std::vector<uint8_t> frame(FrameBytes);
  uint32_t number = 0;
  for (auto _ : state) {
    picture.Draw(frame.data(), number, number * 33);
    ++number;
    benchmark::DoNotOptimize(frame.data());
  }
}
BENCHMARK(TestCameraFrame)->Unit(benchmark::kMicrosecond);

// Keeps the time per frame of every benchmark so that the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        microseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  std::map<std::string, double> microseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto copy = reporter.microseconds.find("PlainCopy");
  const auto path = reporter.microseconds.find("CallbackQueueAndRead");
  if (copy != reporter.microseconds.end() && path != reporter.microseconds.end()) {
    std::printf("1920x1080 BGR24 frame: capture path %.1f us, plain copy %.1f us, ratio %.2f\n",
                path->second, copy->second, path->second / copy->second);
  }
  const auto camera = reporter.microseconds.find("TestCameraFrame");
  if (camera != reporter.microseconds.end()) {
    std::printf("test camera 1920x1080 frame: %.1f us, %.1f %% of a 30 fps frame interval\n",
                camera->second, camera->second / 33333.0 * 100);
  }
  benchmark::Shutdown();
  return 0;
}
