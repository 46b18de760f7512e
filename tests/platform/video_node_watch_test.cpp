// The watch over video nodes that a lost camera's wait sleeps on: it wakes for a node that comes,
// changes or goes, not for other entries, and not at all while nothing happens.
#include "platform/linux/v4l2_system_calls.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

TEST(VideoNodeWatchTest, WakesForVideoNodesOnly) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto watch = WatchVideoNodesIn(folder.path().toStdString());
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(watch->Wait(50ms)) << "woke with nothing happening";

  const struct {
    const char* name;
    const char* entry;
    bool wakes;
  } cases[] = {{"another device", "snd", false}, {"a camera's node", "video4", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile entry(folder.filePath(c.entry));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.close();
    EXPECT_EQ(watch->Wait(500ms), c.wakes);
  }
  // udev gives the new node its owner and mode after making it; a vanished node counts too.
  ASSERT_TRUE(QFile::setPermissions(folder.filePath("video4"), QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_TRUE(watch->Wait(500ms));
  ASSERT_TRUE(QFile::remove(folder.filePath("video4")));
  EXPECT_TRUE(watch->Wait(500ms));
}

TEST(VideoNodeWatchTest, AFolderThatCannotBeWatchedGivesNoWatch) {
  EXPECT_EQ(WatchVideoNodesIn("/nonexistent/vexlo-folder"), nullptr);
}

}  // namespace
