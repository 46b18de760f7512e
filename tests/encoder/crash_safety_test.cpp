// A recording as a kill would leave it (the file copied while it is written) plays for all but
// about the last second; the repair turns that copy into a complete file of its container; a
// recording that ends normally is an ordinary file; and a file that cannot be read is never
// touched by the repair.
#include "encoder/recording_remux.h"
#include "encoder/recording_repair.h"
#include "encoder_test_support.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

struct Container {
  std::string extension;
  std::string options;  // as the capture session writes them
};

void PrintTo(const Container& container, std::ostream* out) { *out << container.extension; }

const Container kContainers[] = {
    {"mp4", " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40"},
    {"avi", " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40"},
    {"flv", "-s 640x480 -r 1000/40"},
    {"swf", " -c:a libmp3lame  -b:a 128k -ar 44100 -s 640x480 -qscale 6  -b:v 320k -r 1000/40"},
};

constexpr double kFrameRate = 25;

// What the file says its duration is; 0 when it cannot be opened.
double StatedSeconds(const std::filesystem::path& file) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return 0;
  avformat_find_stream_info(context, nullptr);
  const double seconds = context->duration > 0 ? context->duration / double(AV_TIME_BASE) : 0;
  avformat_close_input(&context);
  return seconds;
}

// Whether an mp4 file holds movie fragments among its top-level boxes.
bool IsFragmented(const std::filesystem::path& file) {
  const std::vector<std::string> boxes = Mp4TopLevelBoxes(file);
  return std::find(boxes.begin(), boxes.end(), "moof") != boxes.end();
}

std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class CrashSafeRecording : public ::testing::TestWithParam<Container> {};

TEST_P(CrashSafeRecording, ACopyTakenWhileWritingPlaysAndIsRepairedAndTheEndIsOrdinary) {
  const Container& container = GetParam();
  TempFolder folder;
  const auto file = folder.Path() / ("clip." + container.extension);
  const auto killed = folder.Path() / ("killed." + container.extension);
  TFFEncoder encoder;
  const int task = SetUpRecording(encoder, file.string(), container.options, 0);
  ASSERT_GE(task, 0) << encoder.LastErrorText();

  // What a kill -9 would leave: the file as it is on disk while about 8 s are being written.
  std::atomic<int> hooked{0};
  encoder.OnVideoOutputHook = [&](TFFEncoder*, PHookInfo) { ++hooked; };
  encoder.StartTask(task);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (hooked < 200 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const int hookedAtCopy = hooked;
  std::filesystem::copy_file(file, killed);
  encoder.StopTasks(true);
  encoder.OnVideoOutputHook = nullptr;

  const auto leftByKill = ReadRecording(killed);
  ASSERT_TRUE(leftByKill && leftByKill->video && leftByKill->audio) << "the copy does not open";
  std::printf("[ %s ] copy taken at %d pictures hooked: %lld decode\n", container.extension.c_str(),
              hookedAtCopy, static_cast<long long>(leftByKill->video->frames));
  // Pictures hooked but not yet on disk: at most about a second's worth, plus the encoder's queue.
  EXPECT_GE(leftByKill->video->frames, hookedAtCopy - 2 * kFrameRate);

  const RemuxResult repair = RewriteRecording(killed.string(), "", nullptr);
  ASSERT_TRUE(repair.ok) << repair.error;
  const auto repaired = ReadRecording(killed);
  ASSERT_TRUE(repaired && repaired->video && repaired->audio);
  EXPECT_GE(repaired->video->frames, leftByKill->video->frames - 1);
  // swf states no duration.
  if (container.extension != "swf") {
    EXPECT_NEAR(StatedSeconds(killed), repaired->video->frames / kFrameRate, 0.5);
  }
  EXPECT_FALSE(std::filesystem::exists(killed.string() + ".vexlo-rewrite"));

  const auto finished = ReadRecording(file);
  ASSERT_TRUE(finished && finished->video);
  if (container.extension != "swf") {
    EXPECT_NEAR(StatedSeconds(file), finished->video->frames / kFrameRate, 0.5);
  }
  if (container.extension == "mp4") {
    EXPECT_FALSE(IsFragmented(file)) << "a finished mp4 is an ordinary file";
    EXPECT_FALSE(IsFragmented(killed)) << "a repaired mp4 is an ordinary file";
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, CrashSafeRecording, ::testing::ValuesIn(kContainers),
                         [](const auto& info) { return info.param.extension; });

const Container kH264CrashSafeContainers[] = {
    {"mp4", kH264RecordingOptions},
    {"avi", kH264AviRecordingOptions},
    {"flv", kH264RecordingOptions},
};

INSTANTIATE_TEST_SUITE_P(H264, CrashSafeRecording, ::testing::ValuesIn(kH264CrashSafeContainers),
                         [](const auto& info) { return info.param.extension; });

TEST(RecordingRepair, AFileWithNothingReadableIsLeftAsItWas) {
  TempFolder folder;
  std::atomic<bool> cancel{false};
  for (const std::string& content : {std::string(), std::string(5000, 'x')}) {
    const auto file = folder.Path() / "broken.mp4";
    std::ofstream(file, std::ios::binary) << content;
    const RemuxResult result = RepairRecording(file.string(), cancel);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(Contents(file), content);
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".vexlo-rewrite"));
  }
}

}  // namespace
