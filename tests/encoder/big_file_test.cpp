// Recordings past 4 GB, where 32-bit file offsets and sizes end: each still plays to its end once
// finished and once repaired. They write about 13 GB and take a minute or more each, so they run
// only when VEXLO_BIG_FILE_TESTS=1 asks for them.

#include "encoder/ffencoder.h"
#include "encoder/recording_remux.h"
#include "encoder/recording_repair.h"
#include "tests/encoder/encoder_test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr uintmax_t FourGiB = uintmax_t{4} << 30;

bool BigFilesAsked() {
  const char* asked = std::getenv("VEXLO_BIG_FILE_TESTS");
  return asked && std::string(asked) == "1";
}

// Runs the ffmpeg tool; its exit code.
int RunFfmpeg(const QStringList& arguments) {
  QProcess tool;
  tool.start("ffmpeg", QStringList{"-v", "error", "-nostdin"} + arguments);
  tool.waitForFinished(-1);
  return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

// The pictures ffprobe reads from the whole file, packet by packet rather than from the index;
// its complaints, when it has any, instead.
::testing::AssertionResult ReadsPictures(const std::filesystem::path& file, long long expected) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=nb_read_frames", "-of", "default=nw=1:nk=1", QString::fromStdString(file.string())});
  probe.waitForFinished(-1);
  const QByteArray complaints = probe.readAllStandardError().trimmed();
  const long long pictures = probe.readAllStandardOutput().trimmed().toLongLong();
  if (probe.exitCode() != 0 || !complaints.isEmpty() || pictures != expected)
    return ::testing::AssertionFailure() << pictures << " pictures of " << expected << "; " << complaints.left(2000).constData();
  return ::testing::AssertionSuccess();
}

class BigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!BigFilesAsked()) GTEST_SKIP() << "set VEXLO_BIG_FILE_TESTS=1 to write files past 4 GB";
    ASSERT_TRUE(encoder.LoadLibraries("")) << encoder.LastErrorText();
  }
  TempFolder folder;
  TFFEncoder encoder;
};

// Through the engine from a generated input faster than real time: raw 1080p pictures into avi, which
// goes on in OpenDML's extended chunks past the first gigabyte.
TEST_F(BigFileTest, AviPastFourGigabytesPlaysToItsEndFinishedAndRepaired) {
  const std::filesystem::path file = folder.Path() / "big.avi";
  constexpr int Pictures = 1100;  // 4 MB each: 4.5 GB
  TInputOptions input;
  InitInputOptions(&input);
  input.Options = "-f lavfi";
  const int task = encoder.AddTask("testsrc2=size=1920x1080:rate=30:duration=" + std::to_string(Pictures / 30.0), input);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = "-c:v rawvideo -pix_fmt yuyv422 -r 30";
  ASSERT_GE(encoder.SetOutput(task, file.string(), output), 0) << encoder.LastErrorText();
  encoder.StartTask(task);
  ASSERT_TRUE(WaitUntilIdle(encoder, 900));
  ASSERT_GT(std::filesystem::file_size(file), FourGiB);
  EXPECT_TRUE(ReadsPictures(file, Pictures));

  std::atomic<bool> cancel{false};
  const RemuxResult repaired = RepairRecording(file.string(), cancel);
  ASSERT_TRUE(repaired.ok) << repaired.error;
  EXPECT_TRUE(ReadsPictures(file, Pictures));
}

// The mp4 the program writes while recording is fragmented; past 4 GB its rewrite into an
// ordinary mp4 at the stop and its repair must switch to 64-bit chunk offsets. The fragmented
// file is made by the ffmpeg tool by copying one second of noisy 1080p MJPEG over and over
// (encoding 4 GB would take many minutes), with the fragmenting the recording uses.
TEST_F(BigFileTest, FragmentedMp4PastFourGigabytesPlaysToItsEndRewrittenAndRepaired) {
  const std::filesystem::path second = folder.Path() / "second.mkv";
  ASSERT_EQ(RunFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30,noise=alls=60:allf=t", "-t", "1",
                       "-c:v", "mjpeg", "-q:v", "1", QString::fromStdString(second.string())}),
            0);
  const uintmax_t secondBytes = std::filesystem::file_size(second);
  const int loops = static_cast<int>(FourGiB / secondBytes) + 2;
  const std::filesystem::path file = folder.Path() / "big.mp4";
  ASSERT_EQ(RunFfmpeg({"-stream_loop", QString::number(loops - 1), "-i", QString::fromStdString(second.string()), "-c",
                       "copy", "-movflags", "+frag_keyframe+empty_moov+delay_moov+default_base_moof",
                       "-frag_duration", "1000000", QString::fromStdString(file.string())}),
            0);
  std::filesystem::remove(second);
  ASSERT_GT(std::filesystem::file_size(file), FourGiB);
  const long long pictures = 30LL * loops;
  ASSERT_TRUE(ReadsPictures(file, pictures));

  const RemuxResult rewritten = RewriteRecording(file.string(), "mp4", nullptr);
  ASSERT_TRUE(rewritten.ok) << rewritten.error;
  EXPECT_TRUE(ReadsPictures(file, pictures));
  std::atomic<bool> cancel{false};
  const RemuxResult repaired = RepairRecording(file.string(), cancel);
  ASSERT_TRUE(repaired.ok) << repaired.error;
  EXPECT_TRUE(ReadsPictures(file, pictures));
}

}  // namespace
