/*
 * Tests saving and restoring a form's controls and window bounds in an INI file. SaveFormPlacement
 * writes a section per window, with the bounds and one key per named control, and leaves out
 * controls with the skip tag. RestoreFormPlacement reads the file back, clamping or ignoring odd
 * values, and two flags govern what happens to the window's bounds. Password texts are stored
 * through ScrambleText and read back with UnscrambleText.
 */
#include "test_support.h"
#include "test_form.h"
#include "util/errors.h"
#include "util/placement.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The tag passed to save and restore; a control carrying it, like the skipped edit, is neither
// written nor restored.
constexpr int kSkipTag = 1;

class Placement : public ::testing::Test {
 protected:
  void Write(const QByteArray& bytes) { WriteFile(path_, bytes); }
  // Reads the file back with QSettings, apart from the code under test, to list one section's
  // keys.
  QSet<QString> KeysOf(const QString& section) const {
    QSettings ini(path_, QSettings::IniFormat);
    ini.beginGroup(section);
    const QStringList keys = ini.childKeys();
    return QSet<QString>(keys.begin(), keys.end());
  }
  QString Stored(const QString& section, const QString& key) const {
    return QSettings(path_, QSettings::IniFormat).value(section + '/' + key).toString();
  }

  QTemporaryDir dir_;
  QString path_ = dir_.filePath("Vexlo.ini");
};

void SetFirstValues(TestForm& f) {
  f.edit->setText("/home/u/QoRecord/默认");
  f.password->setText("s3cret, with comma");
  f.spin->setValue(1234);
  f.list->setCurrentIndex(2);
  f.editable->setCurrentText("typed");
  f.check->setChecked(true);
  f.radio2->setChecked(true);
  f.group->setItemIndex(7);
  f.dynamicGroup->setProperty("itemIndex", 2);
  f.buttonEdit->setText("水印文字");
  f.ownedCheck->setChecked(true);
}

TEST_F(Placement, EveryKindComesBackAfterARoundTrip) {
  TestForm saved;
  SetFirstValues(saved);
  saved.skipped->setText("never written");
  new QMenu(&saved.form);  // an unnamed pop-up window of the form gets no section
  ASSERT_TRUE(SaveFormPlacement(&saved.form, path_, kSkipTag));

  // Only the form and its owned dialog get sections.
  EXPECT_EQ(QSettings(path_, QSettings::IniFormat).childGroups(),
            (QStringList{"D_owned", "F_test"}));

  // Each section holds the bounds plus one key per named control; the tagged edit has no key.
  EXPECT_EQ(KeysOf("F_test"),
            (QSet<QString>{"left", "top", "width", "height", "E_text", "P_pass", "se", "cb_list",
                           "cb_edit", "chk", "rb1", "rb2", "rg", "rg_dyn", "RzButtonEdit2"}));
  EXPECT_EQ(KeysOf("D_owned"),
            (QSet<QString>{"left", "top", "width", "height", "chk_owned"}));
  // A list stores its index, and check boxes and radio buttons store 1 or 0.
  EXPECT_EQ(Stored("F_test", "cb_list"), "2");
  EXPECT_EQ(Stored("F_test", "chk"), "1");
  EXPECT_EQ(Stored("F_test", "rb1"), "0");
  EXPECT_FALSE(Stored("F_test", "P_pass").contains("s3cret"));

  TestForm restored;
  // A large font on the restored control shows that only its text comes back.
  restored.buttonEdit->setFont(QFont("Serif", 31));
  RestoreFormPlacement(&restored.form, path_, false, false, kSkipTag);
  EXPECT_EQ(restored.edit->text(), "/home/u/QoRecord/默认");
  EXPECT_EQ(restored.password->text(), "s3cret, with comma");
  EXPECT_EQ(restored.spin->value(), 1234);
  EXPECT_EQ(restored.list->currentIndex(), 2);
  EXPECT_EQ(restored.editable->currentText(), "typed");
  EXPECT_TRUE(restored.check->isChecked());
  EXPECT_TRUE(restored.radio2->isChecked());
  EXPECT_FALSE(restored.radio1->isChecked());
  EXPECT_EQ(restored.group->itemIndex(), 7);
  EXPECT_EQ(restored.dynamicGroup->property("itemIndex").toInt(), 2);
  EXPECT_EQ(restored.buttonEdit->text(), "水印文字");
  EXPECT_EQ(restored.buttonEdit->font().pointSize(), 31) << "the font is not kept";
  EXPECT_TRUE(restored.ownedCheck->isChecked());
  EXPECT_EQ(restored.skipped->text(), "");
}

TEST_F(Placement, FirstRunKeepsValuesAndSelectsTheFirstListItem) {
  TestForm form;
  RestoreFormPlacement(&form.form, path_, false, false, kSkipTag);
  EXPECT_EQ(form.list->currentIndex(), 0);
  // With no file, the controls keep their designed values (40, item 4, first radio), and a list
  // with nothing stored selects its first item.
  EXPECT_EQ(form.spin->value(), 40);
  EXPECT_EQ(form.group->itemIndex(), 4);
  EXPECT_TRUE(form.radio1->isChecked());
  EXPECT_FALSE(QFile::exists(path_)) << "restoring writes nothing";
}

TEST_F(Placement, SavingKeepsOtherSectionsAndKeys) {
  Write("[image]\nframe_file=/tmp/frame.bmp\n[F_test]\nN29=0\nE_text=old\n");
  TestForm form;
  form.edit->setText("new");
  ASSERT_TRUE(SaveFormPlacement(&form.form, path_, kSkipTag));
  EXPECT_EQ(Stored("image", "frame_file"), "/tmp/frame.bmp");
  EXPECT_EQ(Stored("F_test", "N29"), "0");
  EXPECT_EQ(Stored("F_test", "E_text"), "new");
}

TEST_F(Placement, TaggedControlsKeepTheirValue) {
  // The older stored value for the tagged control is neither applied on restore nor overwritten on
  // save.
  Write("[F_test]\nE_skip=older value\nE_text=restored\n");
  TestForm form;
  form.skipped->setText("current");
  RestoreFormPlacement(&form.form, path_, false, false, kSkipTag);
  EXPECT_EQ(form.skipped->text(), "current");
  EXPECT_EQ(form.edit->text(), "restored");
  ASSERT_TRUE(SaveFormPlacement(&form.form, path_, kSkipTag));
  EXPECT_EQ(Stored("F_test", "E_skip"), "older value");
}

struct StoredValue {
  const char* key;
  const char* text;
  std::function<int(TestForm&)> read;
  int expected;
};

int SpinValue(TestForm& f) { return f.spin->value(); }
int ListIndex(TestForm& f) { return f.list->currentIndex(); }
int GroupIndex(TestForm& f) { return f.group->itemIndex(); }
int DynamicGroupIndex(TestForm& f) { return f.dynamicGroup->property("itemIndex").toInt(); }
int Checked(TestForm& f) { return f.check->isChecked(); }

class OddValues : public ::testing::TestWithParam<StoredValue> {};

TEST_P(OddValues, AreClampedOrIgnored) {
  QTemporaryDir dir;
  const QString path = dir.filePath("p.ini");
  WriteFile(path, QByteArray("[F_test]\n") + GetParam().key + "=" + GetParam().text + "\n");
  TestForm form;
  RestoreFormPlacement(&form.form, path, false, false, kSkipTag);
  EXPECT_EQ(GetParam().read(form), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddValues,
    ::testing::Values(StoredValue{"se", "99999999", SpinValue, 99999},
                      StoredValue{"se", "999999999999999", SpinValue, 99999},
                      StoredValue{"se", "-5", SpinValue, 1},
                      StoredValue{"se", "forty", SpinValue, 40},
                      StoredValue{"cb_list", "-5", ListIndex, 0},
                      StoredValue{"cb_list", "-1", ListIndex, 0},
                      StoredValue{"cb_list", "42", ListIndex, 3},
                      StoredValue{"cb_list", "zz", ListIndex, 0},
                      StoredValue{"rg", "42", GroupIndex, 8},
                      StoredValue{"rg", "-7", GroupIndex, -1},
                      StoredValue{"rg", "x", GroupIndex, 4},
                      StoredValue{"rg_dyn", "42", DynamicGroupIndex, 2},
                      StoredValue{"chk", "7", Checked, 1},
                      StoredValue{"chk", "maybe", Checked, 0}));

TEST_F(Placement, PasswordEditKeepsItsTextWhenTheStoredOneIsNotScrambled) {
  // Text that is not valid scrambled hex, whether non-hex, too short or blank, leaves the current
  // password in place instead of raising.
  for (const char* stored : {"not hex at all", "ABC", "   "}) {
    Write(QByteArray("[F_test]\nP_pass=") + stored + "\n");
    TestForm form;
    form.password->setText("current");
    RestoreFormPlacement(&form.form, path_, false, false, kSkipTag);
    EXPECT_EQ(form.password->text(), "current") << stored;
  }
}

TEST_F(Placement, BrokenFilesNeverStopTheProgram) {
  QByteArray garbage;
  // Deterministic byte noise, then malformed INI lines with zero bytes inside.
  for (int i = 0; i < 8192; ++i) garbage.append(char((i * 97 + 13) & 0xFF));
  for (const QByteArray& content :
       {garbage, WithZeros("[F_test\nE_text\n=1\n[[F_test]]\nse==7\n\0\0\0")}) {
    Write(content);
    TestForm form;
    SetFirstValues(form);
    // Restoring from a broken file changes none of the values already set. Saving over the broken
    // file then gives one that restores normally.
    RestoreFormPlacement(&form.form, path_, true, false, kSkipTag);
    EXPECT_EQ(form.spin->value(), 1234);
    EXPECT_EQ(form.edit->text(), "/home/u/QoRecord/默认");
    EXPECT_TRUE(SaveFormPlacement(&form.form, path_, kSkipTag));
    TestForm again;
    RestoreFormPlacement(&again.form, path_, false, false, kSkipTag);
    EXPECT_EQ(again.spin->value(), 1234);
  }
}

TEST_F(Placement, AFileThatCannotBeWrittenIsReportedNotThrown) {
  TestForm form;
  // /proc takes no new files, so saving returns false, and restoring from it keeps the designed
  // values without throwing.
  EXPECT_FALSE(SaveFormPlacement(&form.form, "/proc/F_test.ini", kSkipTag));
  RestoreFormPlacement(&form.form, "/proc/F_test.ini", true, false, kSkipTag);
  EXPECT_EQ(form.spin->value(), 40);
}

struct BoundsCase {
  QRect stored;
  QRect workArea;
  QRect expected;
};

class WorkAreaClamp : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(WorkAreaClamp, BringsTheWindowOntoTheWorkArea) {
  EXPECT_EQ(ClampToWorkArea(GetParam().stored, GetParam().workArea), GetParam().expected);
}

// A width of 50 grows to 100 and a height of 20 to 80. A window past an edge is moved back inside:
// y 900 with height 300 becomes 738 - 300 = 438. Anything larger than the area is cut to it, and a
// window sitting off an offset work area moves to that area's corner.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkAreaClamp,
    ::testing::Values(
        BoundsCase{{5000, 10, 50, 5000}, {0, 0, 1024, 738}, {924, 10, 100, 738}},
        BoundsCase{{-30, -40, 2000, 20}, {0, 0, 1024, 738}, {0, 0, 1024, 80}},
        BoundsCase{{100, 900, 400, 300}, {0, 0, 1024, 738}, {100, 438, 400, 300}},
        BoundsCase{{20, 30, 400, 300}, {0, 0, 1024, 738}, {20, 30, 400, 300}},
        BoundsCase{{0, 0, 400, 300}, {1920, 32, 1280, 992}, {1920, 32, 400, 300}}));

TEST_F(Placement, RestoringThePositionUsesStoredBoundsWithinTheWorkArea) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  Write(QString("[F_test]\nleft=%1\ntop=%2\nwidth=50\nheight=%3\n")
                .arg(area.x() + 5000).arg(area.y() + 7).arg(area.height() + 5000).toUtf8());
  TestForm form;
  form.form.setGeometry(area.x() + 3, area.y() + 4, 300, 200);
  RestoreFormPlacement(&form.form, path_, false, false, kSkipTag);
  EXPECT_EQ(form.form.geometry(), QRect(area.x() + 3, area.y() + 4, 300, 200)) << "bounds left alone";

  // With both flags set, the stored bounds apply after clamping. The width of 50 grows to 100 and
  // sits against the right edge, and the oversized height shrinks to the area's height.
  RestoreFormPlacement(&form.form, path_, true, true, kSkipTag);
  EXPECT_EQ(form.form.pos(), QPoint(area.right() + 1 - 100, area.y() + 7));
  EXPECT_EQ(form.form.size(), QSize(100, area.height()));
}

TEST_F(Placement, FittingSpansTheWorkArea) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TestForm form;
  form.form.setGeometry(area.x() + 3, area.y() + 4, 300, 200);
  RestoreFormPlacement(&form.form, path_, false, true, kSkipTag);
  EXPECT_EQ(form.form.width(), area.width());
  // The height is checked on the frame geometry, window decorations included.
  EXPECT_EQ(form.form.frameGeometry().height(), area.height());
  EXPECT_EQ(form.form.y(), area.y());
}

TEST(Scramble, ReadsTheStoredFormat) {
  // Key "1234567890123456", then "5,hello" with each byte XORed by its key digit.
  EXPECT_EQ(UnscrambleText("31323334353637383930313233343536342E6B61696A68"), "hello");
  EXPECT_EQ(UnscrambleText("31323334353637383930313233343536342E6B61696A687"), "hello")
      << "an odd last digit is ignored";
}

TEST(Scramble, RoundTripsWithAFreshKeyEachTime) {
  for (const QString& text : {QString(), QString("hello"), QString("a,b,,c"), QString("密码 ✓"),
                              QString(40, 'z')}) {
    const QString first = ScrambleText(text);
    const QString second = ScrambleText(text);
    // The scrambled text holds 16 key bytes, the decimal UTF-8 length, a comma and the UTF-8
    // bytes, each written as two hex digits. For "hello" that is 2 * (16 + 1 + 1 + 5) = 46.
    EXPECT_EQ(first.size(), 2 * (16 + QByteArray::number(text.toUtf8().size()).size() + 1 +
                                 text.toUtf8().size()));
    // The hex is uppercase, and a fresh key per call makes two scrambles of the same text differ.
    EXPECT_EQ(first, first.toUpper());
    EXPECT_NE(first, second);
    EXPECT_EQ(UnscrambleText(first), text);
    EXPECT_EQ(UnscrambleText(second), text);
  }
}

TEST(Scramble, RejectsWhatItDidNotWrite) {
  // Empty text, non-hex text, hex too short to hold the key and a non-hex digit inside the key all
  // raise VexloError.
  for (const char* text : {"", "xyz", "3132", "GG323334353637383930313233343536342E"}) {
    EXPECT_THROW(UnscrambleText(text), VexloError) << text;
  }
}

TEST(PlacementFileName, IsNamedAfterTheExecutable) {
  // The placement file takes the executable's name, util_tests here, with an .ini extension.
  EXPECT_TRUE(PlacementFile().endsWith("/util_tests.ini"));
}

}  // namespace
