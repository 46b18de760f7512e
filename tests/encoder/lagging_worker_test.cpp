// A recording from the test camera and microphone whose worker cannot keep up (a hook far
// slower than the frame rate, as on an overloaded machine): the sound must come out whole and
// as long as the picture, with the picture's gaps filled by repeated frames.

#include "tests/encoder/encoder_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

TEST(LaggingWorker, RecordingKeepsAllSoundAndStaysInSync) {
  setenv("VEXLO_TEST_DEVICES", "1", 1);
  if (!RegisterVFWCaptureDevice() || !RegisterWaveCaptureDevice())
    GTEST_SKIP() << "the capture devices are not part of this engine build";
  TFFEncoder encoder;
  TInputOptions input;
  InitInputOptions(&input);
  input.Options = "-f vfwcapture  -r 1000/40";
  const int task = encoder.AddTask("0", input);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  InitInputOptions(&input);
  input.Options = "-f wavecapture -ar 44100 -ac 2 -sample_fmt s16";
  ASSERT_GE(encoder.AddInput(task, "-1", input), 0) << encoder.LastErrorText();
  TempFolder folder;
  const auto file = folder.Path() / "lagging.mp4";
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 320x240 -qscale 6  "
                   "-c:v mpeg4  -b:v 320k -r 1000/40";
  output.VideoOutputHook = true;
  ASSERT_EQ(encoder.SetOutput(task, file.string(), output), 0) << encoder.LastErrorText();

  // Each picture holds the worker for about four frame periods.
  constexpr int kHookFrames = 20;
  std::atomic<int> seen{0};
  encoder.OnVideoOutputHook = [&](TFFEncoder*, PHookInfo) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ++seen;
  };
  encoder.StartTask(task);
  while (seen < kHookFrames && encoder.AnyTaskRunning())
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  encoder.StopTasks(true);
  encoder.OnVideoOutputHook = nullptr;
  ASSERT_GE(seen, kHookFrames);

  const auto facts = ReadRecording(file);
  ASSERT_TRUE(facts && facts->video && facts->audio);
  // Pictures that could not be prepared in time were stood in for by repeats.
  EXPECT_GT(facts->video->frames, seen.load());
  EXPECT_NEAR(facts->audio->startSeconds, facts->video->startSeconds, 0.04 + 1e-6);
  EXPECT_NEAR(facts->audio->durationSeconds, facts->video->durationSeconds, 0.1);
  EXPECT_LT(facts->audio->longestGapSeconds, 0.005);
}

}  // namespace
