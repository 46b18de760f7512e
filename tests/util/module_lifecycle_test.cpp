/*
 * Checks the private temporary folder and the program's date and time formats. GetTempFolder names
 * a folder under the app folder and creates it only when asked. Start-up creates nothing, shutdown
 * removes the whole folder even with files left inside, and a second shutdown with nothing left is
 * fine.
 */
#include "test_support.h"
#include "util/file_helpers.h"
#include "util/module_lifecycle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// One test owns the private temporary folder of this executable, as parallel test processes share it.
TEST(ModuleLifecycle, ShutdownRemovesThePrivateTempFolderLeftBehind) {
  const QString base = AppFolder() + "temp_util_tests/";
  // The flag decides whether the folder is created; a subfolder name is trimmed and gets a final
  // slash.
  EXPECT_EQ(GetTempFolder(false, ""), base);
  EXPECT_EQ(GetTempFolder(false, " cache "), base + "cache/");
  EXPECT_FALSE(QFileInfo::exists(base + "cache"));

  StartFileHelpersModule();
  EXPECT_FALSE(QFileInfo::exists(base)) << "start-up creates nothing";
  EXPECT_EQ(GetTempFolder(true, "cache"), base + "cache/");
  QFile leftover(base + "cache/leftover.tmp");
  ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
  leftover.close();

  ShutdownFileHelpersModule();
  EXPECT_FALSE(QFileInfo::exists(base));
  ShutdownFileHelpersModule();  // nothing left to remove is fine too
}

TEST(ModuleLifecycle, DatesAndTimesUseTheProgramsFormats) {
  const QDateTime moment(QDate(2024, 3, 7), QTime(21, 5, 9));
  EXPECT_EQ(FormatDateTime(moment), QStringLiteral("2024-03-07 21:05:09"));
  EXPECT_EQ(moment.date().toString(kDateFormat), QStringLiteral("2024-03-07"));
  EXPECT_EQ(moment.time().toString(kTimeFormat), QStringLiteral("21:05:09"));
}

}  // namespace
