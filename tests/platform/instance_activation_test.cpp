// A later start hands its activation token to the running copy over the socket beside the lock.

#include "platform/instance_activation.h"
#include "platform/single_instance.h"
#include "tests/platform/qstring_printer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

class InstanceActivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    previousRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    QObject::connect(&listener_, &ActivationListener::ActivationRequested,
                     [this](const QString& token) { received_ << token; });
  }
  void TearDown() override { qputenv("XDG_RUNTIME_DIR", previousRuntime_); }

  // Serves events until `count` requests have arrived or two seconds have passed.
  QStringList Received(int count) {
    const QDeadlineTimer deadline(2000);
    while (received_.size() < count && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return received_;
  }

  QTemporaryDir runtime_;
  QByteArray previousRuntime_;
  ActivationListener listener_;
  QStringList received_;
};

TEST_F(InstanceActivationTest, EachLaterStartsTokenReachesTheRunningCopy) {
  ASSERT_TRUE(listener_.Listen("vexlo-activation-test"));
  // Only this user may ask: the socket grants the group and others nothing.
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther;
  EXPECT_FALSE(QFileInfo(SingleInstanceFilePath("vexlo-activation-test", ".activate")).permissions() & others);
  EXPECT_TRUE(RequestActivation("vexlo-activation-test", "token-from-the-compositor 1"));
  EXPECT_EQ(Received(1), QStringList{"token-from-the-compositor 1"});
  // A start without a token still brings the window forward.
  EXPECT_TRUE(RequestActivation("vexlo-activation-test", ""));
  EXPECT_EQ(Received(2), (QStringList{"token-from-the-compositor 1", ""}));
}

TEST_F(InstanceActivationTest, NobodyListeningIsToldToTheLaterStart) {
  EXPECT_FALSE(RequestActivation("vexlo-activation-test", "token"));
}

TEST_F(InstanceActivationTest, WhatADeadCopyLeftAtThePathIsReplaced) {
  {
    ActivationListener dead;
    ASSERT_TRUE(dead.Listen("vexlo-activation-test"));
  }
  QFile leftover(SingleInstanceFilePath("vexlo-activation-test", ".activate"));
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));  // even a plain file
  leftover.close();
  ASSERT_TRUE(listener_.Listen("vexlo-activation-test"));
  EXPECT_TRUE(RequestActivation("vexlo-activation-test", "after a crash"));
  EXPECT_EQ(Received(1), QStringList{"after a crash"});
}

}  // namespace
