// What the frame hook costs per frame with everything on: the photo frame, a 200 x 80 picture
// watermark, a text watermark and the preview copy, at 640 x 480 and 1920 x 1080, 24 bits. Each
// figure is also given as a ratio to copying the frame's bytes three times.
#include "app/frame_hook.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <cstring>
#include <vector>

namespace {

// Time this thread has run, in nanoseconds: the machine may be shared, so wall time would
// count other programs' work too.
double ThreadCpuNanos() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

QImage PhotoFrame(int width, int height) {
  QImage image(width, height, QImage::Format_BGR888);
  image.fill(QColor(30, 60, 200));
  for (int y = height / 8; y < height * 7 / 8; ++y) memset(image.scanLine(y) + width / 8 * 3, 0xFF, width * 3 / 4 * 3);
  return image;
}

// Nanoseconds per copy of three frame buffers of this size.
double ThreeCopiesNanos(int width, int height) {
  const size_t bytes = size_t(width) * height * 3;
  std::vector<uint8_t> source(bytes, 7), target(bytes);
  constexpr int rounds = 60;
  const double start = ThreadCpuNanos();
  for (int i = 0; i < rounds; ++i) {
    for (int copy = 0; copy < 3; ++copy) {
      memcpy(target.data(), source.data(), bytes);
      benchmark::ClobberMemory();
    }
  }
  return (ThreadCpuNanos() - start) / rounds;
}

void BM_HookAllOverlays(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  QTemporaryDir dir;
  const QString markFile = dir.filePath("mark.png");
  QImage mark(200, 80, QImage::Format_BGR888);
  mark.fill(QColor(200, 20, 20));
  mark.save(markFile);

  FrameHookState hookState;
  hookState.Recording = true;
  HookSnapshotHolder snapshots;
  HookSnapshot snapshot;
  snapshot.UsePhotoFrame = true;
  snapshot.PhotoFrame = PhotoFrame(width, height);
  snapshot.PictureWatermark = true;
  snapshot.WatermarkPicture = mark;
  snapshot.WatermarkFile = markFile;
  snapshot.WatermarkPosition = 8;
  snapshot.TextWatermark = true;
  snapshot.WatermarkText = QStringLiteral("Vexlo 视频捕捉");
  snapshot.WatermarkFont.setPixelSize(32);
  snapshot.TextPosition = 0;
  snapshots.Publish(snapshot);
  StillPictureNumber pictureNumber;
  // The window side takes every update at once, as an idle window would.
  HookWindowMailbox mailbox([](std::function<void()> update) { update(); }, {});
  FrameHook hook(hookState, snapshots, pictureNumber, mailbox);

  QImage video(width, height, QImage::Format_BGR888);
  video.fill(QColor(0, 128, 0));
  double hookNanos = 0;
  for (auto _ : state) {
    THookInfo info;
    info.Bitmap = video.copy();  // the encoder hands over a fresh frame each time
    const double start = ThreadCpuNanos();
    hook.ProcessFrame(info);
    hookNanos += ThreadCpuNanos() - start;
    benchmark::DoNotOptimize(info.Bitmap.constBits());
  }
  const double perFrame = hookNanos / double(state.iterations());
  state.counters["hook_cpu_ms"] = perFrame / 1e6;
  state.counters["ratio_to_3_copies"] = perFrame / ThreeCopiesNanos(width, height);
}
BENCHMARK(BM_HookAllOverlays)->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);  // fonts for the text watermark
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
