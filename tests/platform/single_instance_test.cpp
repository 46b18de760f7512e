/*
 * Checks AcquireSingleInstanceLock against other processes, with platform_lock_probe acting as the
 * second copy. With "try" it exits 0 when it gets the lock and 3 when the lock is held; with
 * "hold" it prints "held" and keeps the lock until killed. Each test points XDG_RUNTIME_DIR at its
 * own temporary folder, which the children inherit, and uses a random lock name. The test process
 * never releases a lock it took, so names must not repeat.
 */
#include "platform/single_instance.h"
#include "qstring_printer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

class SingleInstance : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_runtime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());  // children inherit it
  }
  // Holders are killed before the runtime variable is restored; the folder goes later, with the
  // fixture.
  void TearDown() override {
    for (QProcess* holder : holders_) {
      holder->kill();
      holder->waitForFinished();
      delete holder;
    }
    qputenv("XDG_RUNTIME_DIR", saved_runtime_);
  }

  static QString Probe() { return QCoreApplication::applicationDirPath() + "/platform_lock_probe"; }

  // Exit code of a second process that tries to take the lock.
  int TryInAnotherProcess() const {
    QProcess probe;
    probe.start(Probe(), {"try", name_});
    EXPECT_TRUE(probe.waitForFinished(30000));
    return probe.exitCode();
  }

  QProcess* HoldInAnotherProcess() {
    auto* holder = new QProcess;
    holders_.push_back(holder);
    holder->start(Probe(), {"hold", name_});
    EXPECT_TRUE(holder->waitForReadyRead(30000));
    EXPECT_EQ(holder->readLine().trimmed(), QByteArray("held"));
    return holder;
  }

  QTemporaryDir runtime_;
  QByteArray saved_runtime_;
  // A fresh random name per test, since locks taken in this process stay held until it exits and
  // /tmp is shared between runs.
  QString name_ = QString("VexloTest%1").arg(QRandomGenerator::global()->generate());
  std::vector<QProcess*> holders_;
};

TEST_F(SingleInstance, ASecondProcessCannotTakeIt) {
  EXPECT_EQ(TryInAnotherProcess(), 0) << "free before anyone holds it";
  ASSERT_TRUE(AcquireSingleInstanceLock(name_));
  EXPECT_TRUE(AcquireSingleInstanceLock(name_)) << "asking again in the holder is harmless";
  EXPECT_TRUE(QFileInfo::exists(runtime_.filePath(name_ + ".lock")));
  EXPECT_EQ(TryInAnotherProcess(), 3);
  EXPECT_EQ(TryInAnotherProcess(), 3);
}

TEST_F(SingleInstance, AKilledHolderLeavesNothingBehindThatBlocks) {
  QProcess* holder = HoldInAnotherProcess();
  EXPECT_FALSE(AcquireSingleInstanceLock(name_));
  EXPECT_EQ(TryInAnotherProcess(), 3);

  ::kill(pid_t(holder->processId()), SIGKILL);
  ASSERT_TRUE(holder->waitForFinished(30000));
  EXPECT_TRUE(QFileInfo::exists(runtime_.filePath(name_ + ".lock"))) << "the file stays, the lock not";
  EXPECT_TRUE(AcquireSingleInstanceLock(name_));
  EXPECT_EQ(TryInAnotherProcess(), 3);
}

TEST_F(SingleInstance, WithoutAUsableRuntimeFolderTheLockIsPerUserInTmp) {
  for (const QByteArray& runtime : {QByteArray(), QByteArray("/nonexistent/runtime")}) {
    if (runtime.isEmpty()) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else {
      qputenv("XDG_RUNTIME_DIR", runtime);
    }
    name_ = QString("VexloTest%1").arg(QRandomGenerator::global()->generate());
    // The fallback file carries the user id, e.g. /tmp/VexloTest123-1000.lock for user 1000.
    const QString lockFile = QString("/tmp/%1-%2.lock").arg(name_).arg(getuid());
    HoldInAnotherProcess();
    EXPECT_TRUE(QFileInfo::exists(lockFile));
    EXPECT_EQ(QFileInfo(lockFile).permissions() & (QFile::ReadOther | QFile::WriteOther), 0);
    EXPECT_FALSE(AcquireSingleInstanceLock(name_));
    // Files in /tmp lie outside the temporary folder and would otherwise stay behind.
    QFile::remove(lockFile);
  }
}

// Someone else's symbolic link at the lock's place is not followed (nothing is created or
// truncated through it); the program then starts without the guard rather than not at all.
TEST_F(SingleInstance, ALinkAtTheLockPlaceIsNotFollowed) {
  const QString target = runtime_.filePath("elsewhere");
  ASSERT_TRUE(QFile::link(target, runtime_.filePath(name_ + ".lock")));
  // The link's target does not exist; taking the lock must succeed without creating it.
  EXPECT_TRUE(AcquireSingleInstanceLock(name_));
  EXPECT_FALSE(QFileInfo::exists(target));
}

}  // namespace
