// A camera back after a drop-out: the time from its node's return to its first picture in the
// recording (as the hook is shown it on its way into the file), on both camera paths, for
// modelled cameras that come back under another node. A second run looks for the camera once a
// second, as a machine without a watch over /dev does, for the ratio the watch buys.
#include "encoder/ffencoder.h"
#include "tests/devices/camera_tasks.h"
#include "platform/sim/fake_v4l2_cameras.h"
#include "tests/devices/modelled_v4l2_input.h"
#include "tests/simulated_platform.h"

#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The modelled cameras with their watch taken away: the wait falls back to looking every second.
class UnwatchedCameras : public FakeV4l2System {
 public:
  std::unique_ptr<IV4l2NodeWatch> WatchNodes() override { return nullptr; }
};

struct Figures {
  std::vector<double> millis;
  double Median() {
    std::sort(millis.begin(), millis.end());
    return millis.empty() ? 0 : millis[millis.size() / 2];
  }
  double Max() const { return millis.empty() ? 0 : *std::max_element(millis.begin(), millis.end()); }
};

// One recording per round: the camera vanishes after a second and is back 700 ms later as
// /dev/video<2 + round>.
Figures Measure(FakeV4l2System& cameras, bool byName, int rounds) {
  ScopedSimulatedPlatform platform;
  platform.UseV4l2(&cameras);
  platform.UseMachineDevices();
  QTemporaryDir folder;
  Figures figures;
  for (int round = 0; round < rounds; ++round) {
    cameras.Plug(round * 2, FakeCamera::UvcWebcam());
    cameras.UnplugAfterFrames(round * 2, 30, FakeV4l2System::Return{round * 2 + 2, 700ms, FakeCamera::UvcWebcam()});
    TFFEncoder encoder;
    if (!encoder.LoadLibraries("")) return figures;
    RegisterVFWCaptureDevice();
    std::atomic<bool> away{false};
    std::atomic<int64_t> backAt{0};
    encoder.OnVideoOutputHook = [&](TFFEncoder*, PHookInfo info) {
      if (info->CameraAway) away = true;
      if (!info->CameraAway && away && backAt == 0) backAt = Clock::now().time_since_epoch().count();
    };
    const int task = AddCameraTask(encoder, byName, "HD Webcam C270", "640x480", "30");
    TOutputOptions output;
    InitOutputOptions(&output);
    output.Options = " -s 640x480 -qscale 6 -c:v mpeg4 -r 30";
    output.VideoOutputHook = true;
    if (task < 0 || encoder.SetOutput(task, folder.filePath("return.mp4").toStdString(), output) < 0) return figures;
    encoder.StartTask(task);
    const auto deadline = Clock::now() + 10s;
    while (backAt == 0 && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    encoder.StopTasks(true);
    encoder.ClearTasks();
    if (backAt != 0) {
      const auto returned = cameras.LastReturn().time_since_epoch().count();
      figures.millis.push_back(static_cast<double>(backAt - returned) / 1e6);
    }
    cameras.Unplug(round * 2 + 2);
  }
  return figures;
}

}  // namespace

int main() {
  RegisterModelledV4l2Input();
  constexpr int Rounds = 5;
  std::printf("%-22s %-10s %12s %12s %8s\n", "path", "looking", "median (ms)", "max (ms)", "rounds");
  for (const bool byName : {false, true}) {
    FakeV4l2System watched;
    Figures watch = Measure(watched, byName, Rounds);
    UnwatchedCameras unwatched;
    Figures scan = Measure(unwatched, byName, Rounds);
    const char* path = byName ? "by name (dshow)" : "driver (vfwcapture)";
    std::printf("%-22s %-10s %12.1f %12.1f %8zu\n", path, "watch", watch.Median(), watch.Max(), watch.millis.size());
    std::printf("%-22s %-10s %12.1f %12.1f %8zu\n", path, "1 s scan", scan.Median(), scan.Max(), scan.millis.size());
    if (watch.Median() > 0)
      std::printf("%-22s scan/watch median ratio: %.1f\n", path, scan.Median() / watch.Median());
  }
  return 0;
}
