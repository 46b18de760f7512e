// A user connecting and closing all day, then recording and stopping, through the real window
// (offscreen) with the test camera and microphone: 200 connect/close cycles and 50 start/stop
// cycles, each waiting for frames to flow. Prints the resident memory, the open descriptors and
// the threads every so many cycles, and the growth per cycle after a warm-up.
// Usage: session_endurance_bench [connect cycles] [recording cycles] (default 200 and 50).
#include "app/capture_session.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "bench/window_bench_home.h"
#include "encoder/ffencoder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kWarmUpCycles = 10;

struct Usage {
  long residentKb = 0;
  long descriptors = 0;
  long threads = 0;
};

long CountEntries(const char* folder) {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

Usage MeasureUsage() {
  Usage usage;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) usage.residentKb = std::stol(line.substr(6));
  usage.descriptors = CountEntries("/proc/self/fd");
  usage.threads = CountEntries("/proc/self/task");
  return usage;
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

// Waits until the running session has passed a few frames through the hook.
bool FramesFlow(TF_main& window) {
  const std::atomic<int32_t>& count = window.Session().HookState().FrameCount;
  return WaitFor([&] { return count >= 3; }, 30'000);
}

void PrintUsage(const char* phase, int cycle, const Usage& usage) {
  std::printf("%-10s cycle %4d: %7ld kB resident, %3ld descriptors, %3ld threads\n", phase, cycle, usage.residentKb,
              usage.descriptors, usage.threads);
  std::fflush(stdout);
}

// Runs the cycles, printing the figures every `every` cycles and the growth per cycle after
// the warm-up. False when a cycle did not get its frames.
bool RunCycles(const char* phase, int cycles, int every, const std::function<bool()>& cycle) {
  Usage start;
  for (int i = 1; i <= cycles; ++i) {
    if (!cycle()) {
      std::printf("%s cycle %d: no frames\n", phase, i);
      return false;
    }
    if (i == kWarmUpCycles) start = MeasureUsage();
    if (i % every == 0 || i == cycles) PrintUsage(phase, i, MeasureUsage());
  }
  if (cycles > kWarmUpCycles) {
    const Usage end = MeasureUsage();
    const double counted = cycles - kWarmUpCycles;
    std::printf("%-10s after warm-up: %.1f kB, %.2f descriptors, %.2f threads per cycle\n", phase,
                (end.residentKb - start.residentKb) / counted, (end.descriptors - start.descriptors) / counted,
                (end.threads - start.threads) / counted);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const WindowBenchHome home;
  QApplication app(argc, argv);
  const int connectCycles = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
  const int recordingCycles = argc > 2 ? std::max(1, atoi(argv[2])) : 50;

  if (!WindowBenchHome::LoadEngine()) return 1;

  TF_main window;
  window.show();
  if (!WaitFor([&] { return window.btn_close->isEnabled(); }, 60'000) || !FramesFlow(window)) {
    std::fprintf(stderr, "the window did not connect\n");
    return 1;
  }
  window.btn_close->click();
  PrintUsage("start", 0, MeasureUsage());

  const bool connected = RunCycles("connect", connectCycles, 25, [&] {
    window.btn_open->click();
    const bool flowing = FramesFlow(window);
    window.btn_close->click();
    return flowing;
  });
  window.btn_open->click();
  const bool recorded = connected && FramesFlow(window) && RunCycles("record", recordingCycles, 10, [&] {
    window.B_avi_start->click();
    const bool flowing = FramesFlow(window);
    window.b_avi_stop->click();
    return flowing && FramesFlow(window);
  });
  window.close();
  return connected && recorded ? 0 : 1;
}
