// What the hook's drawing costs per frame: a frame-sized photo frame with a white inside, a
// 200x80 picture watermark and a text watermark on 24-bit frames, against copying the frame's
// bytes once. Prints a table of milliseconds per frame and ratios after the runs.

#include "util/overlay.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Passed as the key colour to every DrawOverlayBitmap call below; the photo frame's inside and the
// watermark's background are filled with Qt::white, which is this same 0xFFFFFF.
constexpr int White = 0xFFFFFF;

// A decorated border around a white inside, like the photo frames users pick.
QImage PhotoFrame(QSize size) {
  QImage image(size, QImage::Format_BGR888);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen is centred on the rectangle's edge, so a rectangle inset by half a band with a pen one
  // band wide keeps the whole stroke inside the image: at 1080 rows the band is 90, the rectangle
  // starts at (45, 45) and the stroke covers pixels 0 to 90 from each edge.
  const int band = size.height() / 12;
  QLinearGradient gradient(0, 0, size.width(), size.height());
  gradient.setColorAt(0, QColor(120, 40, 20));
  gradient.setColorAt(1, QColor(220, 180, 60));
  painter.setPen(QPen(QBrush(gradient), band));
  painter.drawRect(QRect(QPoint(band / 2, band / 2), size - QSize(band, band)));
  painter.setBrush(QColor(30, 90, 160));
  painter.setPen(Qt::NoPen);
  // Each corner disc has its centre one band in from both edges and a radius of one band, so it
  // reaches the image's edges: at 1080 rows the top-left disc spans pixels 0 to 180.
  for (const QPoint corner : {QPoint(band, band), QPoint(size.width() - band, band),
                              QPoint(band, size.height() - band),
                              QPoint(size.width() - band, size.height() - band)})
    painter.drawEllipse(corner, band, band);
  return image;
}

QImage Watermark() {
  // Filled white first, so only the red disc and the dark text differ from the key colour.
  QImage image(200, 80, QImage::Format_BGR888);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(200, 30, 40));
  painter.drawEllipse(QRect(4, 4, 72, 72));
  painter.setPen(QColor(20, 20, 20));
  QFont font("DejaVu Sans");
  font.setPixelSize(30);
  painter.setFont(font);
  painter.drawText(QRect(84, 0, 116, 80), Qt::AlignVCenter, "Vexlo");
  return image;
}

QFont TextFont() {
  QFont font("Noto Sans CJK SC");
  font.setPointSize(24);
  return font;
}

const QString watermarkText = "Vexlo 视频水印 2026-12-13";

QImage Frame(QSize size) {
  QImage frame(size, QImage::Format_BGR888);
  frame.fill(QColor(90, 120, 150));
  return frame;
}

// The width and height given by Args in FrameSizes.
QSize SizeOf(const benchmark::State& state) { return QSize(int(state.range(0)), int(state.range(1))); }

// The baseline every other figure is divided by in the summary; DoNotOptimize and ClobberMemory
// keep the copy from being dropped as unused.
void CopyFrameBytes(benchmark::State& state) {
  const QImage frame = Frame(SizeOf(state));
  std::vector<uchar> target(size_t(frame.sizeInBytes()));
  for (auto _ : state) {
    std::memcpy(target.data(), frame.constBits(), target.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}

void PhotoFrameOnly(benchmark::State& state) {
  // The same frame is drawn on again in every iteration, with no fresh fill between them.
  QImage frame = Frame(SizeOf(state));
  const QImage photoFrame = PhotoFrame(frame.size());
  for (auto _ : state) {
    DrawOverlayBitmap(frame, photoFrame, OverlayPositionRandom, 0, White, 100, 0, 0);
    benchmark::ClobberMemory();
  }
}

void WatermarkOnly(benchmark::State& state) {
  QImage frame = Frame(SizeOf(state));
  const QImage watermark = Watermark();
  for (auto _ : state) {
    DrawOverlayBitmap(frame, watermark, 8, 0, White, 100, 0, 0);
    benchmark::ClobberMemory();
  }
}

void TextOnly(benchmark::State& state) {
  QImage frame = Frame(SizeOf(state));
  const QFont font = TextFont();
  for (auto _ : state) {
    DrawTextWatermark(frame, font, 0x00FFFF, watermarkText, 0, 0, 2);
    benchmark::ClobberMemory();
  }
}

// The hook's three calls in its order.
void AllThree(benchmark::State& state) {
  QImage frame = Frame(SizeOf(state));
  const QImage photoFrame = PhotoFrame(frame.size());
  const QImage watermark = Watermark();
  const QFont font = TextFont();
  for (auto _ : state) {
    DrawOverlayBitmap(frame, photoFrame, OverlayPositionRandom, 0, White, 100, 0, 0);
    DrawOverlayBitmap(frame, watermark, 8, 0, White, 100, 0, 0);
    DrawTextWatermark(frame, font, 0x00FFFF, watermarkText, 0, 0, 2);
    benchmark::ClobberMemory();
  }
}

// Every benchmark runs at both sizes, reported in microseconds; the summary converts them to
// milliseconds.
void FrameSizes(benchmark::internal::Benchmark* b) {
  b->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(CopyFrameBytes)->Apply(FrameSizes);
BENCHMARK(PhotoFrameOnly)->Apply(FrameSizes);
BENCHMARK(WatermarkOnly)->Apply(FrameSizes);
BENCHMARK(TextOnly)->Apply(FrameSizes);
BENCHMARK(AllThree)->Apply(FrameSizes);

// Prints as usual and keeps each run's time per frame for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Aggregate rows, such as means over repetitions, and failed runs are skipped; a later run with
  // the same name and size replaces an earlier one. toMillis converts from the run's unit: for
  // microseconds the multiplier is 1e6, so 1000 / 1e6 = 0.001 and 250 µs becomes 0.25 ms.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double toMillis = 1000.0 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      millis_[run.run_name.args][run.run_name.function_name] = {run.GetAdjustedRealTime() * toMillis,
                                                                run.GetAdjustedCPUTime() * toMillis};
    }
  }

  void PrintSummary() const {
    // CPU time is shown beside wall time: on a shared machine it is the steadier figure.
    std::printf("\nper frame in ms (wall / cpu), and as a multiple of copying the frame's bytes once:\n");
    // The sizes come in the map's string order, so "1920/1080" prints before "640/480". A size
    // without its copy figure has nothing to divide by and is left out, as is any benchmark a
    // filter skipped.
    for (const auto& [size, times] : millis_) {
      const auto copy = times.find("CopyFrameBytes");
      if (copy == times.end()) continue;
      std::printf("%s: copy %.3f / %.3f ms\n", size.c_str(), copy->second.wall, copy->second.cpu);
      for (const char* name : {"PhotoFrameOnly", "WatermarkOnly", "TextOnly", "AllThree"}) {
        const auto time = times.find(name);
        if (time == times.end()) continue;
        const Millis& t = time->second;
        std::printf("  %-15s %8.3f / %8.3f ms  %6.2f / %6.2f x copy\n", name, t.wall, t.cpu,
                    t.wall / copy->second.wall, t.cpu / copy->second.cpu);
      }
    }
  }

 private:
  struct Millis {
    double wall;
    double cpu;
  };
  // Keyed by the run's argument text, such as "640/480", then by the benchmark's function name.
  std::map<std::string, std::map<std::string, Millis>> millis_;  // frame size -> benchmark -> time
};

}  // namespace

int main(int argc, char** argv) {
  // A platform the user set is kept; otherwise offscreen, so no display is needed for QPainter's
  // text drawing.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Arguments still left after Initialize took its own flags end the program before any run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  // Runs everything through the reporter, which collects the times that PrintSummary needs
  // afterwards.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintSummary();
  benchmark::Shutdown();
  return 0;
}
