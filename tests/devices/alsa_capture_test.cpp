// A real ALSA capture through the PulseAudio server of the test command: a sine source is
// loaded into the server and recorded through ALSA's default PCM with the wavecapture input.

#include "tests/devices/device_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Runs a command built from fixed text and numbers only; its first output line.
std::string RunCommand(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  if (!read || status != 0) return {};
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class AlsaCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("pactl info >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "No PulseAudio server answers; run the tests through scripts/test.sh, "
                      "which starts one";
    }
    sourceName = "vexlo_devices_sine_" + std::to_string(getpid());
    module = RunCommand("pactl load-module module-sine-source source_name=" + sourceName +
                        " rate=44100 frequency=440");
    ASSERT_FALSE(module.empty()) << "module-sine-source could not be loaded";
    // Only this process records from the sine source; the server's default stays as it was.
    setenv("PULSE_SOURCE", sourceName.c_str(), 1);
    unsetenv("VEXLO_TEST_DEVICES");
  }
  void TearDown() override {
    unsetenv("PULSE_SOURCE");
    if (!module.empty()) std::system(("pactl unload-module " + module + " >/dev/null 2>&1").c_str());
  }

  std::string sourceName;
  std::string module;
};

TEST_F(AlsaCaptureTest, DefaultDeviceDeliversTheToneOfTheSoundServer) {
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  AVPacket* packet = av_packet_alloc();
  std::vector<int16_t> left;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (left.size() < 44100 && std::chrono::steady_clock::now() < deadline) {
    const int result = device.ReadPacket(packet);
    if (result == AVERROR(EAGAIN)) continue;
    ASSERT_GT(result, 0);
    const auto* samples = reinterpret_cast<const int16_t*>(packet->data);
    for (int i = 0; i + 1 < packet->size / 2; i += 2) left.push_back(samples[i]);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  ASSERT_GE(left.size(), 44100u) << "less than a second of sound arrived";

  // Skip the start, where the stream may still be silent.
  double sumSquares = 0;
  int crossings = 0;
  const size_t from = left.size() / 4;
  for (size_t i = from; i < left.size(); ++i) {
    sumSquares += static_cast<double>(left[i]) * left[i];
    if (i > from && (left[i] >= 0) != (left[i - 1] >= 0)) ++crossings;
  }
  const double seconds = static_cast<double>(left.size() - from) / 44100;
  EXPECT_GT(std::sqrt(sumSquares / static_cast<double>(left.size() - from)), 1000.0);
  EXPECT_NEAR(crossings / 2 / seconds, 440, 20);
}

}  // namespace
