// The disk of a recording: how long it lasts at the rate the file grows, a warning when that is
// short, an orderly stop before it is full, and a stop without room for the mp4's rewrite that
// keeps the crash-safe file. The window's tests record onto a small tmpfs of their own.
#include "tests/session/session_window_fixture.h"

#include "app/disk_space_watch.h"
#include "platform/disk_space.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr uint64_t MiB = 1024 * 1024;

TEST(DiskSpaceWatchTest, TellsHowLongTheDiskLastsAtTheRateTheFileGrows) {
  // A file growing by 1 MiB a second; what is left, with and without the copy at the stop.
  const struct {
    const char* name;
    bool rewriteAtStop;
    uint64_t fileBytes;  // at the second look, a second after the first
    uint64_t available;
    DiskSpaceWatch::Verdict verdict;
    int minutesLeft;
  } cases[] = {
      {"an hour left", false, 2 * MiB, 3600 * MiB, DiskSpaceWatch::Verdict::Enough, 60},
      {"four minutes left", false, 2 * MiB, 240 * MiB, DiskSpaceWatch::Verdict::Low, 4},
      {"under a minute says one", false, 2 * MiB, 45 * MiB, DiskSpaceWatch::Verdict::Low, 1},
      {"twenty seconds left", false, 2 * MiB, 20 * MiB, DiskSpaceWatch::Verdict::StopNow, 1},
      // The copy takes the file's size again, and every second adds to both.
      {"an hour of room is half an hour with the copy", true, 2 * MiB, 3600 * MiB + RewriteNeedBytes(2 * MiB),
       DiskSpaceWatch::Verdict::Enough, 30},
      {"room for the file but not its copy", true, 500 * MiB, RewriteNeedBytes(500 * MiB) + 10 * MiB,
       DiskSpaceWatch::Verdict::StopNow, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DiskSpaceWatch watch(c.rewriteAtStop);
    EXPECT_EQ(watch.Look(0, c.fileBytes - MiB, c.available + MiB), DiskSpaceWatch::Verdict::Enough)
        << "judged without a rate";
    EXPECT_EQ(watch.Look(1000, c.fileBytes, c.available), c.verdict);
    EXPECT_EQ(watch.MinutesLeft(), c.minutesLeft);
  }
}

TEST(DiskSpaceWatchTest, TheRateFollowsTheLastSeconds) {
  DiskSpaceWatch watch(false);
  // Slow at first (100 KiB/s), then 1 MiB a second: 200 MiB lasts minutes at the new rate, not
  // the half hour the average would promise.
  uint64_t bytes = 0;
  for (int second = 0; second <= 30; ++second, bytes += 100 * 1024) watch.Look(second * 1000, bytes, 4000 * MiB);
  DiskSpaceWatch::Verdict verdict{};
  for (int second = 31; second <= 45; ++second) verdict = watch.Look(second * 1000, bytes += MiB, 200 * MiB);
  EXPECT_EQ(verdict, DiskSpaceWatch::Verdict::Low);
  EXPECT_EQ(watch.MinutesLeft(), 3);
}

// A tmpfs of its own, so that the test decides how full the recording's disk is; skipped where
// the test may not mount one.
class ScratchFileSystem {
 public:
  explicit ScratchFileSystem(uint64_t bytes) {
    if (!folder_.isValid()) return;
    const QByteArray options = "size=" + QByteArray::number(static_cast<qulonglong>(bytes));
    mounted_ = mount("tmpfs", QFile::encodeName(folder_.path()).constData(), "tmpfs", 0, options.constData()) == 0;
  }
  ~ScratchFileSystem() {
    if (mounted_) umount2(QFile::encodeName(folder_.path()).constData(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  QString path() const { return folder_.path(); }

  // Fills the disk with a ballast file until `left` bytes are left (as far as it can).
  void LeaveAvailable(uint64_t left) {
    const std::string ballast = QFile::encodeName(folder_.filePath("ballast")).toStdString();
    const uint64_t available = AvailableBytes(ballast.substr(0, ballast.rfind('/'))).value_or(0);
    const int fd = open(ballast.c_str(), O_WRONLY | O_CREAT, 0600);
    const off_t current = lseek(fd, 0, SEEK_END);
    if (available > left) posix_fallocate(fd, current, static_cast<off_t>(available - left));
    close(fd);
  }

 private:
  QTemporaryDir folder_{QDir::tempPath() + "/vexlo-disk-XXXXXX"};
  bool mounted_ = false;
};

class RecordingDisk : public SessionEndToEnd {
 protected:
  // Records onto the scratch disk and tells how fast the file grows, in bytes a second.
  double StartRecordingOn(const ScratchFileSystem& disk) {
    window_->E_avi->setText(disk.path() + "/recording");
    window_->cb_file->setCurrentText("mp4");
    StartPreview();
    window_->B_avi_start->click();
    RunEventsFor(1'000);
    const qint64 before = QFileInfo(RecordingFile()).size();
    RunEventsFor(3'000);
    return static_cast<double>(QFileInfo(RecordingFile()).size() - before) / 3;
  }
  uint64_t RewriteNeed() const { return RewriteNeedBytes(static_cast<uint64_t>(QFileInfo(RecordingFile()).size())); }
};

TEST_F(RecordingDisk, AFillingDiskWarnsThenStopsTheRecordingInOrder) {
  ScratchFileSystem disk(192 * MiB);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  const double rate = StartRecordingOn(disk);
  ASSERT_GT(rate, 0);
  // About two and a half minutes at twice the rate (the file and its copy at the stop).
  disk.LeaveAvailable(RewriteNeed() + static_cast<uint64_t>(2 * rate * 150));
  ASSERT_TRUE(WaitFor([this] { return window_->StatusText().startsWith(QStringLiteral("磁盘空间不足，约剩 ")); }, 10'000))
      << window_->StatusText().toStdString();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^磁盘空间不足，约剩 [1-3] 分钟 正在录像,已录制:"))
                  .match(window_->StatusText())
                  .hasMatch())
      << window_->StatusText().toStdString();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();

  disk.LeaveAvailable(RewriteNeed() + static_cast<uint64_t>(2 * rate * 10));
  ASSERT_TRUE(WaitFor([this] { return !messages_.isEmpty(); }, 15'000)) << "the recording was not stopped";
  EXPECT_EQ(messages_.first().toStdString(),
            (QStringLiteral("磁盘空间即将用完，录像已停止并保存\r\n") + RecordingFile()).toStdString());
  EXPECT_EQ(messages_.size(), 1) << messages_.join(" | ").toStdString();
  EXPECT_FALSE(window_->Session().HookState().Recording);
  EXPECT_TRUE(window_->StatusText().startsWith(QStringLiteral("录像结束,共录制"))) << window_->StatusText().toStdString();
  EXPECT_EQ(DecodeErrors(RecordingFile()), QString());
  double duration = 0;
  Probe(RecordingFile(), &duration);
  EXPECT_GT(duration, 4.0);
  EXPECT_FALSE(QFileInfo::exists(RecordingFile() + ".vexlo-rewrite"));
}

TEST_F(RecordingDisk, AStopWithoutRoomForTheRewriteKeepsThePlayableFile) {
  ScratchFileSystem disk(96 * MiB);
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  ASSERT_GT(StartRecordingOn(disk), 0);
  // Room for a few seconds more of the file, not for its copy; the stop comes before the next look.
  disk.LeaveAvailable(RewriteNeed() / 2);
  window_->b_avi_stop->click();
  ASSERT_EQ(messages_.size(), 1) << messages_.join(" | ").toStdString();
  EXPECT_EQ(messages_.first().toStdString(),
            (QStringLiteral("磁盘空间不足，录像文件未能整理为普通文件，已保留可以播放的录像文件\r\n") + RecordingFile()).toStdString());
  EXPECT_EQ(DecodeErrors(RecordingFile()), QString());
  double duration = 0;
  long long videoFrames = 0;
  for (const ProbedStream& stream : Probe(RecordingFile(), &duration))
    if (stream.type == "video") videoFrames = stream.frames;
  EXPECT_GT(videoFrames, 50) << "the crash-safe file does not play to its end";
  EXPECT_FALSE(QFileInfo::exists(RecordingFile() + ".vexlo-rewrite"));
}

}  // namespace
