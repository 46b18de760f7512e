// Per-call cost of the helpers the frame hook and the connect step call. After the usual table it
// prints each one as a share of a 40 ms frame period (25 frames a second) and in frame copies of
// the same size, the yardstick the hook pays on every frame anyway.

#include "platform/screen_saver.h"
#include "util/pictures.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr double kFramePeriodNs = 40e6;

QImage CameraFrame(int width, int height) {
  QImage frame(width, height, QImage::Format_BGR888);
  QRandomGenerator random(5);
  for (int y = 0; y < height; ++y) {
    uchar* row = frame.scanLine(y);
    for (int x = 0; x < width * 3; ++x) row[x] = uchar((x + y) / 4 + random.bounded(16));
  }
  return frame;
}

class NoBackend : public IScreenSaverBackend {
 public:
  void Inhibit() override {}
  void UnInhibit() override {}
};

void BM_FrameCopy(benchmark::State& state) {
  const QImage frame = CameraFrame(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    QImage copy = frame.copy();
    benchmark::DoNotOptimize(copy.constBits());
  }
}
BENCHMARK(BM_FrameCopy)->Args({640, 480})->Args({1920, 1080});

// The hook keeps the display awake on every frame: after the first call nothing changes. With two
// threads, two encoder workers share the one control.
void BM_ScreenSaverSameState(benchmark::State& state) {
  static ScreenSaverControl control(std::make_unique<NoBackend>());
  control.SetAllowed(false);
  for (auto _ : state) control.SetAllowed(false);
}
BENCHMARK(BM_ScreenSaverSameState)->ThreadRange(1, 2);

void BM_StretchPhotoFrame(benchmark::State& state) {
  const QImage picture = CameraFrame(640, 480);
  for (auto _ : state) {
    QImage frame = picture;
    StretchBitmap(frame, int(state.range(0)), int(state.range(1)));
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_StretchPhotoFrame)->Args({640, 480})->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_SaveStillPicture(benchmark::State& state) {
  const QImage frame = CameraFrame(int(state.range(0)), int(state.range(1)));
  QTemporaryDir dir;
  const QString path = dir.filePath("001.jpg");
  for (auto _ : state) SaveBitmapAsJpeg(frame, path, 80);
}
BENCHMARK(BM_SaveStillPicture)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

void BM_LoadPicture(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("frame.png");
  CameraFrame(640, 480).save(path);
  QImage target;
  for (auto _ : state) LoadPictureFile(path, target);
}
BENCHMARK(BM_LoadPicture)->Unit(benchmark::kMicrosecond);

// Keeps every run's wall time per iteration in nanoseconds, by name (Qt spreads a smooth stretch
// over worker threads, so CPU time of the calling thread would flatter it).
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      wall_ns_[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations) * 1e9;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  const std::map<std::string, double>& WallNs() const { return wall_ns_; }

 private:
  std::map<std::string, double> wall_ns_;
};

// The frame copy of the same size, or the 640x480 one for sizeless benchmarks.
double YardstickNs(const std::map<std::string, double>& wallNs, const std::string& name) {
  for (const char* size : {"/1920/1080", "/1280/720", "/640/480"}) {
    const auto copy = wallNs.find(std::string("BM_FrameCopy") + size);
    if (name.find(size) != std::string::npos && copy != wallNs.end()) return copy->second;
  }
  const auto small = wallNs.find("BM_FrameCopy/640/480");
  return small == wallNs.end() ? 0 : small->second;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-40s %14s %14s\n", "wall time per call", "% of 40 ms", "frame copies");
  for (const auto& [name, ns] : reporter.WallNs()) {
    const double yardstick = YardstickNs(reporter.WallNs(), name);
    std::printf("%-40s %13.4f%% %14.4f\n", name.c_str(), 100 * ns / kFramePeriodNs,
                yardstick > 0 ? ns / yardstick : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
