#include "app/frame_hook_still.h"

#include <gtest/gtest.h>

namespace {

TEST(StillPictureNumber, SavesUnderTheNumberAndAdvancesPaddedToThreeDigits) {
  struct Case {
    const char* typed;
    const char* savedAs;
    const char* next;  // the number shown afterwards
  };
  const Case cases[] = {
      {"001", "001", "002"}, {"099", "099", "100"}, {"999", "999", "1000"}, {" 7 ", "7", "008"},
      {"", "001", "002"},    {"   ", "001", "002"},  {"abc", "abc", "abc"}, {"1000", "1000", "1001"},
  };
  for (const Case& c : cases) {
    StillPictureNumber number(QString::fromUtf8(c.typed));
    const QString saved = number.TakeForPicture();
    EXPECT_EQ(saved, QString::fromUtf8(c.savedAs)) << "typed '" << c.typed << "'";
    number.AdvancePast(saved);
    EXPECT_EQ(number.Text(), QString::fromUtf8(c.next)) << "typed '" << c.typed << "'";
  }
}

TEST(StillPictureNumber, FileNameJoinsFolderNumberAndType) {
  EXPECT_EQ(StillPictureFileName("/home/u/QoImage/", "001", "jpg"), QStringLiteral("/home/u/QoImage/001.jpg"));
  EXPECT_EQ(StillPictureFileName("/tmp/pic", "012", "bmp"), QStringLiteral("/tmp/pic012.bmp"));
}

}  // namespace
