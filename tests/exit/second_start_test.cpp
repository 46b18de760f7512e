// Starting the program while it runs brings the running window forward: the second start ends
// at once and the first copy's window comes to the top of the X display's stacking order.

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class SecondStart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    display_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    if (!display_.waitForStarted(10'000)) GTEST_SKIP() << "no Xvfb";
    ASSERT_TRUE(display_.waitForReadyRead(20'000));
    display_name_ = ":" + QString::fromLatin1(display_.readLine()).trimmed();
  }
  void TearDown() override {
    for (QProcess* process : {&first_, &other_, &display_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->kill();
      process->waitForFinished(10'000);
    }
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display_name_);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("VEXLO_TEST_DEVICES", "1");
    environment.insert("PULSE_SERVER", "unix:/nonexistent/vexlo-no-server");
    environment.insert("HOME", home_.path());
    environment.insert("XDG_RUNTIME_DIR", home_.path());
    environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    environment.insert("XDG_DATA_HOME", home_.filePath(".local/share"));
    return environment;
  }

  // The display's top-level windows that have a name, the topmost first, as xwininfo lists them.
  QStringList StackedWindowNames() {
    QProcess query;
    query.setProcessEnvironment(Environment());
    query.start("xwininfo", {"-root", "-children"});
    query.waitForFinished(10'000);
    QStringList names;
    for (const QString& line : QString::fromUtf8(query.readAllStandardOutput()).split('\n')) {
      const int open = line.indexOf('"'), close = line.indexOf('"', open + 1);
      if (open >= 0 && close > open) names << line.mid(open + 1, close - open - 1);
    }
    return names;
  }

  // Waits until a window named `top` is shown above every window named `below` (none counts).
  bool WaitUntilAbove(const QString& top, const QString& below, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
      const QStringList names = StackedWindowNames();
      const auto first = [&names](const QString& prefix) {
        for (qsizetype i = 0; i < names.size(); ++i)
          if (names[i].startsWith(prefix)) return i;
        return names.size();
      };
      if (first(top) < first(below)) return true;
      QThread::msleep(100);
    }
    return false;
  }

  QTemporaryDir home_;
  QProcess display_, first_, other_;
  QString display_name_;
};

TEST_F(SecondStart, BringsTheRunningWindowToTheTopAndEnds) {
  first_.setProcessEnvironment(Environment());
  first_.start(VEXLO_PROGRAM, {});
  ASSERT_TRUE(first_.waitForStarted(10'000));
  ASSERT_TRUE(WaitUntilAbove("Quillon", "covering", 60'000)) << StackedWindowNames().join(" | ").toStdString();

  // Another program's window goes on top of it.
  other_.setProcessEnvironment(Environment());
  other_.start("xmessage", {"-name", "covering", "-title", "covering", "a window on top"});
  ASSERT_TRUE(WaitUntilAbove("covering", "Quillon", 20'000)) << StackedWindowNames().join(" | ").toStdString();

  QProcess second;
  second.setProcessEnvironment(Environment());
  second.start(VEXLO_PROGRAM, {});
  ASSERT_TRUE(second.waitForFinished(20'000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(WaitUntilAbove("Quillon", "covering", 10'000)) << StackedWindowNames().join(" | ").toStdString();
  EXPECT_EQ(first_.state(), QProcess::Running) << "the running copy ended";
}

}  // namespace
