/*
 * Tests StillPictureNumber and StillPictureFileName. Set checks a typed number, TakeForPicture
 * picks the first number whose picture is not yet taken, and AdvancePast moves on from the number
 * that was saved, in that order. StillPictureFileName joins a folder, a number and a type into a
 * file name.
 */
#include "app/frame_hook_still.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(StillPictureNumber, SavesUnderTheNumberAndAdvancesPaddedToThreeDigits) {
  struct Case {
    const char* typed;
    const char* savedAs;
    const char* next;  // the number shown afterwards
  };
  // Short numbers are padded to three digits, blanks are trimmed and a blank entry starts at 001.
  // Four-digit numbers keep their width, and "0042" loses its extra leading zero, saving as 042
  // and moving on to 043.
  const Case cases[] = {
      {"001", "001", "002"}, {"099", "099", "100"}, {"999", "999", "1000"}, {" 7 ", "007", "008"},
      {"", "001", "002"},    {"   ", "001", "002"},  {"1000", "1000", "1001"}, {"0042", "042", "043"},
  };
  // Nothing counts as taken, so each case saves under exactly the number typed.
  const auto nothingTaken = [](const QString&) { return false; };
  for (const Case& c : cases) {
    StillPictureNumber number;
    ASSERT_TRUE(number.Set(QString::fromUtf8(c.typed))) << "typed '" << c.typed << "'";
    const QString saved = number.TakeForPicture(nothingTaken);
    EXPECT_EQ(saved, QString::fromUtf8(c.savedAs)) << "typed '" << c.typed << "'";
    number.AdvancePast(saved);
    EXPECT_EQ(number.Text(), QString::fromUtf8(c.next)) << "typed '" << c.typed << "'";
  }
}

TEST(StillPictureNumber, ATextThatIsNotANumberIsRefusedAndTheLastNumberStays) {
  StillPictureNumber number;
  ASSERT_TRUE(number.Set("012"));
  // Signs, decimals, inner spaces, non-ASCII digits and a ten-digit value are all refused by both
  // functions, and a refused Set leaves the earlier number in place.
  for (const char* typed : {"abc", "-5", "+5", "1.5", "12a", "1 2", "٣", "1234567890"}) {
    EXPECT_FALSE(number.Set(QString::fromUtf8(typed))) << typed;
    EXPECT_FALSE(PictureNumberText(QString::fromUtf8(typed))) << typed;
    EXPECT_EQ(number.Text(), "012") << typed;
  }
}

TEST(StillPictureNumber, SkipsNumbersWhosePictureIsTaken) {
  StillPictureNumber number;
  number.Set("1");
  const QStringList taken = {"001", "002", "004"};
  // Starting from 1 with 001 and 002 taken, the first free number is 003; after advancing, 004 is
  // taken, so 005 comes next.
  EXPECT_EQ(number.TakeForPicture([&](const QString& n) { return taken.contains(n); }), "003");
  number.AdvancePast("003");
  EXPECT_EQ(number.TakeForPicture([&](const QString& n) { return taken.contains(n); }), "005");
}

TEST(StillPictureNumber, FileNameJoinsFolderNumberAndType) {
  QTemporaryDir dir;
  // An existing folder shows that a folder path given without its final slash still gets the
  // slash, unlike a path to no folder.
  QDir(dir.path()).mkdir("pic");
  EXPECT_EQ(StillPictureFileName("/home/u/QoImage/", "001", "jpg"), QStringLiteral("/home/u/QoImage/001.jpg"));
  EXPECT_EQ(StillPictureFileName("/tmp/no-such-folder/pic", "012", "bmp"),
            QStringLiteral("/tmp/no-such-folder/pic012.bmp"))
      << "a text that names no folder is a prefix";
  EXPECT_EQ(StillPictureFileName(dir.filePath("pic"), "012", "bmp"), dir.filePath("pic/012.bmp"))
      << "an existing folder named without its final slash";
}

}  // namespace
