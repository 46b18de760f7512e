// Bad inputs and outputs fail with a negative result and a text that says what is wrong; no
// crash and, as the sanitizer builds check, no leak.

#include "tests/encoder/encoder_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using ::testing::HasSubstr;

// Each case expects AddTask to fail with a negative result and the last error text to contain the
// case's named part, the option or path that is wrong; the options text goes into each failure
// message so a failing case can be told apart.
TEST(BadInput, EachFailsWithATextNamingTheCause) {
  struct Case {
    std::string file;
    std::string options;
    std::string named;
  };
  // The causes are an unknown input format, an unknown option, a zero size, a zero frame rate and
  // a path that does not exist; with an empty file name only the general "Could not open input"
  // text is expected.
  const Case cases[] = {
      {"x", "-f nosuchformat", "nosuchformat"},
      {kTestPicture, "-f lavfi -nosuchoption 1", "nosuchoption"},
      {kTestPicture, "-f lavfi -s 0x0", "-s"},
      {kTestPicture, "-f lavfi -r 0", "-r"},
      {"/nonexistent/folder/clip.mp4", "", "/nonexistent/folder/clip.mp4"},
      {"", "-f lavfi", "Could not open input"},
  };
  for (const Case& c : cases) {
    // A fresh encoder for each case, so an error text left by one case cannot make the next one
    // pass.
    TFFEncoder encoder;
    TInputOptions input;
    // The options are set up first and then only Options is changed, so the case's text is the
    // only thing that differs between cases.
    InitInputOptions(&input);
    input.Options = c.options;
    EXPECT_LT(encoder.AddTask(c.file, input), 0) << c.options;
    EXPECT_THAT(encoder.LastErrorText(), HasSubstr(c.named)) << c.options;
  }
}

TEST(BadOutput, EachFailsWithATextNamingTheCauseAndLeavesNoFile) {
  TempFolder folder;
  // A regular file, so that a path going through it as if it were a folder cannot be created.
  std::ofstream(folder.Path() / "plainfile") << "not a folder";
  // These options make a valid recording on their own; cases add one bad option to them, so the
  // failure comes from that option alone.
  const std::string good = " -c:a aac -s 320x240 -c:v mpeg4 -r 1000/40";
  struct Case {
    std::string file;
    std::string options;
    std::string named;
  };
  // The last three cases fail only on the path: a folder that is missing, a plain file used as a
  // folder, and a place under /proc.
  const Case cases[] = {
      {(folder.Path() / "a.mp4").string(), good + " -nosuchoption 3", "nosuchoption"},
      {(folder.Path() / "b.mp4").string(), good + " -s 0x0", "-s"},
      {(folder.Path() / "c.mp4").string(), good + " -r 0", "-r"},
      {(folder.Path() / "d.mp4").string(), " -c:v nosuchcodec", "nosuchcodec"},
      {(folder.Path() / "e.nosuchextension").string(), good, "e.nosuchextension"},
      {(folder.Path() / "f.mp4").string(), " -f nosuchmuxer", "nosuchmuxer"},
      {(folder.Path() / "missing" / "g.mp4").string(), good, "missing/g.mp4"},
      {(folder.Path() / "plainfile" / "h.mp4").string(), good, "plainfile/h.mp4"},
      {"/proc/vexlo-not-writable.mp4", good, "/proc/vexlo-not-writable.mp4"},
  };
  for (const Case& c : cases) {
    TFFEncoder encoder;
    EXPECT_LT(SetUpRecording(encoder, c.file, c.options, 1), 0) << c.options;
    EXPECT_THAT(encoder.LastErrorText(), HasSubstr(c.named)) << c.options;
    // A failed setup must not leave a partial output file behind at the path.
    EXPECT_FALSE(std::filesystem::exists(c.file)) << c.file;
  }
}

// Every end of a task that nobody asked for, as the encoder reports it on the worker thread.
struct TaskEnds {
  std::mutex mutex;
  std::vector<std::pair<int, std::string>> reported;
  std::vector<int> writeErrnos;

  void Watch(TFFEncoder& encoder) {
    // The callback runs on the worker thread, hence the lock; both vectors grow together, one
    // entry for each reported end.
    encoder.OnTaskEnded = [this](TFFEncoder*, int task, const TTaskEnd& end) {
      std::lock_guard lock(mutex);
      reported.emplace_back(task, end.Reason);
      writeErrnos.push_back(end.WriteErrno);
    };
  }
  // Returns a copy taken under the lock, so the test reads a stable list while the worker may
  // still report.
  std::vector<std::pair<int, std::string>> Reported() {
    std::lock_guard lock(mutex);
    return reported;
  }
};

// A full disk ends the recording by itself, its thread ends, the reason is kept and the end is
// reported with it.
TEST(FullDisk, EndsTheTaskWithTheReason) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  TFFEncoder encoder;
  TaskEnds ends;
  ends.Watch(encoder);
  // 600 seconds of input, so only the full disk can end the task; the muxer is named with -f
  // because this path has no extension to pick one from.
  const int task = SetUpRecording(
      encoder, "/dev/full", " -f avi -c:a aac -s 320x240 -c:v mpeg4 -r 1000/40", 600);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  encoder.StartTask(task);
  ASSERT_TRUE(WaitUntilIdle(encoder, 120));
  EXPECT_THAT(encoder.LastErrorText(), HasSubstr("No space left on device"));
  // Stopping a task that has already ended on its own must not add a second report.
  encoder.StopTasks(true);
  const auto reported = ends.Reported();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].first, task);
  EXPECT_THAT(reported[0].second, HasSubstr("No space left on device"));
  // The lock is held to the end of the test so writeErrnos can be read directly; exactly one end,
  // with ENOSPC, is expected.
  std::lock_guard lock(ends.mutex);
  EXPECT_EQ(ends.writeErrnos, std::vector<int>{ENOSPC});
}

// Only an end nobody asked for is reported: a task whose input ends is, one that is stopped is not.
TEST(TaskEnd, IsReportedOnlyWhenNobodyAskedForIt) {
  struct Case {
    const char* file;
    double seconds;   // of the input
    bool stopAtOnce;  // else the input ends first
  };
  // The short input ends by itself after half a second; the long one runs for 600 seconds and is
  // stopped right after it starts.
  const Case cases[] = {{"short.mp4", 0.5, false}, {"long.mp4", 600, true}};
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TFFEncoder encoder;
    TaskEnds ends;
    ends.Watch(encoder);
    const int task = SetUpRecording(encoder, (folder.Path() / c.file).string(),
                                    " -c:a aac -s 320x240 -c:v mpeg4 -r 1000/40", c.seconds);
    ASSERT_GE(task, 0) << encoder.LastErrorText();
    encoder.StartTask(task);
    // Only when the input is to end first does the test wait for the encoder to go idle.
    if (!c.stopAtOnce) {
      ASSERT_TRUE(WaitUntilIdle(encoder, 120));
    }
    encoder.StopTasks(true);
    EXPECT_FALSE(encoder.AnyTaskRunning());
    const auto reported = ends.Reported();
    // A stopped task gives no report, an input that ended gives exactly one.
    ASSERT_EQ(reported.size(), c.stopAtOnce ? 0u : 1u);
    if (!c.stopAtOnce) {
      // An end caused by the input running out is reported with an empty reason.
      EXPECT_EQ(reported[0], std::make_pair(task, std::string()));
    }
  }
}

// Task 7 was never added: AddInput and SetOutput must fail, with the number named in the text, and
// StartTask and RemoveTask on it must leave nothing running.
TEST(BadTask, CallsOnAMissingTaskFailWithoutHarm) {
  TFFEncoder encoder;
  TInputOptions input;
  InitInputOptions(&input);
  EXPECT_LT(encoder.AddInput(7, kTestSound, input), 0);
  EXPECT_THAT(encoder.LastErrorText(), HasSubstr("7"));
  TOutputOptions output;
  InitOutputOptions(&output);
  EXPECT_LT(encoder.SetOutput(7, "x.mp4", output), 0);
  encoder.StartTask(7);
  encoder.RemoveTask(7);
  EXPECT_FALSE(encoder.AnyTaskRunning());
}

// The task has an input but no output, so starting it must be refused and nothing may run.
TEST(BadTask, AStartWithoutOutputIsRefused) {
  TFFEncoder encoder;
  TInputOptions input;
  InitInputOptions(&input);
  input.Options = "-f lavfi";
  const int task = encoder.AddTask(kTestPicture, input);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  encoder.StartTask(task);
  EXPECT_FALSE(encoder.AnyTaskRunning());
  EXPECT_THAT(encoder.LastErrorText(), HasSubstr("no output"));
}

}  // namespace
