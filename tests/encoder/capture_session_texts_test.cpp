// The capture session's own option texts, unchanged, over the test camera and the test
// microphone: a preview into the frame output adapter and a recording into a file.

#include "encoder/frame_output_adapter.h"
#include "tests/encoder/encoder_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace {

// Each test sets the test-device variable, registers the camera, the microphone and the frame
// output device, then runs the capture session's option texts.
class CaptureSessionTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VEXLO_TEST_DEVICES", "1", 1);
    if (!RegisterVFWCaptureDevice() || !RegisterWaveCaptureDevice())
      GTEST_SKIP() << "the capture devices are not part of this engine build";
    ASSERT_TRUE(RegisterFrameOutputDevice());
  }

  // Camera and microphone as the session adds them; the task index or negative.
  int AddCaptureInputs() {
    TInputOptions input;
    InitInputOptions(&input);
    input.Options = "-f dshow -fpsprobesize 0 -probesize 32 ";
    const int task = encoder_.AddTask("video=Vexlo Test Camera", input);
    if (task < 0) return task;
    // Resets the struct, so none of the camera's options carry over to the microphone.
    InitInputOptions(&input);
    input.Options = "-f wavecapture -ar 44100 -ac 2 -sample_fmt s16";
    // Gives -1 when the microphone cannot be added, although the camera's task was already added.
    return encoder_.AddInput(task, "-1", input) < 0 ? -1 : task;
  }

  TFFEncoder encoder_;
};

TEST_F(CaptureSessionTexts, PreviewIntoTheAdapter) {
  const int task = AddCaptureInputs();
  ASSERT_GE(task, 0) << encoder_.LastErrorText();
  TFrameOutputAdapter adapter;
  std::atomic<int> packets{0};
  // Counts every write the adapter passes on, apart from the pictures that RunUntilFrames counts
  // at the hook.
  adapter.OnWriteFrame = [&](TFrameOutputAdapter*, POutputFrameInfo) { ++packets; };
  ASSERT_EQ(SetPreviewOutput(encoder_, task, adapter.IdentityText()), 0)
      << encoder_.LastErrorText();
  EXPECT_GE(RunUntilFrames(encoder_, task, 10), 10);
  EXPECT_GT(packets, 10);
}

TEST_F(CaptureSessionTexts, RecordingIntoMp4HoldsPictureAndSound) {
  const int task = AddCaptureInputs();
  ASSERT_GE(task, 0) << encoder_.LastErrorText();
  TempFolder folder;
  const auto file = folder.Path() / "default.mp4";
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 320x240 -qscale 6  "
                   "-c:v mpeg4  -b:v 320k -r 1000/40";
  // The hook is what RunUntilFrames counts, here at 32 bits a pixel.
  output.VideoOutputHook = true;
  output.VideoHookBitsPixel = 32;
  ASSERT_EQ(encoder_.SetOutput(task, file.string(), output), 0) << encoder_.LastErrorText();
  EXPECT_GE(RunUntilFrames(encoder_, task, 25), 25);

  const auto facts = ReadRecording(file);
  ASSERT_TRUE(facts && facts->video && facts->audio);
  EXPECT_EQ(facts->video->width, 320);
  // -r 1000/40 asks for 40 ms a frame, which is 25 frames a second.
  EXPECT_NEAR(facts->video->frameRate, 25, 0.01);
  EXPECT_GE(facts->video->frames, 25);
  // The starts may differ by one picture, 0.04 s at 25 frames a second, plus a little for
  // rounding.
  EXPECT_NEAR(facts->audio->startSeconds, facts->video->startSeconds, 0.04 + 1e-6);
  EXPECT_NEAR(facts->audio->durationSeconds, facts->video->durationSeconds, 0.2);
}

}  // namespace
