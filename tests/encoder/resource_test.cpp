// Many preview sessions one after another, as a user connecting and closing all day, must leave
// no threads, open files or memory behind. A resource check, not a timing check.

#include "encoder/frame_output_adapter.h"
#include "tests/encoder/encoder_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

size_t CountEntries(const char* folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++count;
  return count;
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers hold freed memory back on purpose
#else
constexpr bool kSanitized = false;
#endif

void RunPreviewCycle(TFFEncoder& encoder, const TFrameOutputAdapter& adapter) {
  encoder.ClearTasks();
  const int task = AddTestInputs(encoder, 0, "testsrc2=size=160x120:rate=25");
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  ASSERT_EQ(SetPreviewOutput(encoder, task, adapter.IdentityText(), "160x120"), 0)
      << encoder.LastErrorText();
  ASSERT_GE(RunUntilFrames(encoder, task, 2), 2);
}

TEST(Resources, TwoHundredPreviewSessionsLeaveNothingBehind) {
  TFFEncoder encoder;
  TFrameOutputAdapter adapter;
  ASSERT_TRUE(RegisterFrameOutputDevice());
  // A first round brings in what lives for the whole process (libraries, caches).
  for (int i = 0; i < 5; ++i) RunPreviewCycle(encoder, adapter);
  const size_t files = CountEntries("/proc/self/fd");
  const size_t threads = CountEntries("/proc/self/task");
  const long memory = ResidentKilobytes();

  for (int i = 0; i < 200 && !HasFatalFailure(); ++i) RunPreviewCycle(encoder, adapter);

  EXPECT_EQ(CountEntries("/proc/self/fd"), files);
  EXPECT_EQ(CountEntries("/proc/self/task"), threads);
  if (!kSanitized) {
    EXPECT_LT(ResidentKilobytes() - memory, 20 * 1024) << "kB grown";
  }
}

}  // namespace
