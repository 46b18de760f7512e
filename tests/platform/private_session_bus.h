#pragma once
// A private session bus for tests, with a stand-in for a desktop service started from the tests'
// folder; the service prints a line for each call it gets. Qt connects to the session bus once per
// process, so one bus serves every suite of the process and ends with it.

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <signal.h>

class PrivateSessionBusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (bus_ || QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
    bus_ = new QProcess;  // ended by its pid at exit, when Qt may be gone already
    bus_->start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus_->waitForReadyRead(30000)) return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->readLine().trimmed());
    static const struct EndAtExit {
      qint64 pid;
      ~EndAtExit() { kill(static_cast<pid_t>(pid), SIGTERM); }
    } endAtExit{bus_->processId()};
  }
  void SetUp() override {
    if (!bus_ || bus_->state() != QProcess::Running) GTEST_SKIP() << "no private session bus";
  }
  void TearDown() override {
    service_.kill();
    service_.waitForFinished();
  }
  // `program` is one of the tests' helpers; it says "ready" once it holds its names.
  void StartService(const char* program, const QStringList& arguments) {
    service_.start(QCoreApplication::applicationDirPath() + "/" + program, arguments);
    ASSERT_TRUE(service_.waitForReadyRead(30000));
    ASSERT_EQ(service_.readLine().trimmed(), QByteArray("ready"));
  }
  QByteArray NextServiceLine() {
    if (!service_.canReadLine()) service_.waitForReadyRead(30000);
    return service_.readLine().trimmed();
  }

  static inline QProcess* bus_ = nullptr;
  QProcess service_;
};
