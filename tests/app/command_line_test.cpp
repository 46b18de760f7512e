// The command line: what is answered on the terminal before the window starts, and what is
// left for the window library or refused.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <optional>
#include <string>

namespace {

struct Answer {
  std::optional<int> exitCode;
  std::string out;
};

Answer AnswerFor(const QStringList& arguments) {
  testing::internal::CaptureStdout();
  const std::optional<int> exitCode = AnswerCommandLine(QStringList{"Vexlo"} + arguments);
  return {exitCode, testing::internal::GetCapturedStdout()};
}

TEST(CommandLineTest, HelpAndVersionAreAnsweredBeforeTheWindowStarts) {
  const struct {
    QStringList arguments;
    std::optional<int> exitCode;
    const char* printed;  // a part of what goes to standard output
  } cases[] = {
      {{}, std::nullopt, ""},
      {{"--version"}, 0, "Vexlo 2.09\n"},
      {{"-v"}, 0, "Vexlo 2.09\n"},
      {{"--help"}, 0, "--version"},
      {{"-h"}, 0, "Displays this help."},
      // Options of the window library are not ours to judge yet.
      {{"-platform", "offscreen"}, std::nullopt, ""},
      {{"-platform", "offscreen", "--version"}, 0, "Vexlo 2.09\n"},
      {{"--no-such-option"}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const Answer answer = AnswerFor(c.arguments);
    const std::string what = c.arguments.join(' ').toStdString();
    EXPECT_EQ(answer.exitCode, c.exitCode) << what;
    EXPECT_NE(answer.out.find(c.printed), std::string::npos) << what << ": " << answer.out;
    if (!c.exitCode) {
      EXPECT_EQ(answer.out, "") << what;
    }
  }
}

TEST(CommandLineTest, WhatTheWindowLibraryLeavesMustBeEmpty) {
  const struct {
    QStringList arguments;
    std::optional<int> exitCode;
    const char* named;  // the refused argument, named on standard error
  } cases[] = {
      {{}, std::nullopt, ""},
      {{"--no-such-option"}, 1, "no-such-option"},
      {{"-x"}, 1, "x"},
      {{"--help-all"}, 1, "help-all"},
      {{"recording.mp4"}, 1, "recording.mp4"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const std::optional<int> exitCode = RejectUnknownArguments(QStringList{"Vexlo"} + c.arguments);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string what = c.arguments.join(' ').toStdString();
    EXPECT_EQ(exitCode, c.exitCode) << what;
    EXPECT_NE(err.find(c.named), std::string::npos) << what << ": " << err;
    if (!c.exitCode) {
      EXPECT_EQ(err, "") << what;
    }
  }
}

TEST(CommandLineTest, IdentityMatchesTheDesktopEntry) {
  const QString name = QCoreApplication::applicationName();
  const QString desktopFile = QGuiApplication::desktopFileName();
  const QString version = QCoreApplication::applicationVersion();
  SetApplicationIdentity();
  // The window's class is the application name: the entry's StartupWMClass=Vexlo groups it.
  EXPECT_EQ(QCoreApplication::applicationName(), "Vexlo");
  EXPECT_EQ(QGuiApplication::desktopFileName(), "org.vexlo.Vexlo");
  EXPECT_EQ(QCoreApplication::applicationVersion(), "2.09");
  // The task bar takes "Quillon" from the entry; a display name of its own would be added to
  // every window title.
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Vexlo");
  QCoreApplication::setApplicationName(name);
  QGuiApplication::setDesktopFileName(desktopFile);
  QCoreApplication::setApplicationVersion(version);
}

}  // namespace
