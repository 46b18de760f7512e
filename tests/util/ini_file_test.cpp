/*
 * Tests reading and writing single INI keys, both through the free ReadIni and WriteIni functions
 * that take a path per call and through an IniFile object. The checks cover keeping unrelated
 * keys, UTF-8 round trips, fallbacks for unreadable values and files, and a write that cannot be
 * done returning false.
 */
#include "test_support.h"
#include "util/ini_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class Ini : public ::testing::Test {
 protected:
  void Write(const QByteArray& bytes) { WriteFile(path_, bytes); }
  QByteArray Read() const { return ReadFile(path_); }
  QTemporaryDir dir_;
  QString path_ = dir_.filePath("Vexlo.ini");
};

TEST_F(Ini, WritingOneKeyKeepsEverythingElse) {
  Write("[image]\nframe_file=/home/u/frame.bmp\n[F_main]\nE_avi=/home/u/QoRecord/default\n");
  EXPECT_TRUE(WriteIniBool(path_, "F_main", "N29", false));
  EXPECT_FALSE(ReadIniBool(path_, "F_main", "N29", true));
  EXPECT_EQ(ReadIniString(path_, "image", "frame_file", ""), "/home/u/frame.bmp");
  EXPECT_EQ(ReadIniString(path_, "F_main", "E_avi", ""), "/home/u/QoRecord/default");
  // A false bool is written as 0.
  EXPECT_TRUE(Read().contains("N29=0"));
}

TEST_F(Ini, TextsSurviveTheRoundTripInUtf8) {
  // Backslashes, separators, outer blanks, non-ASCII text, a leading hash, quotes and the empty
  // string must all come back exactly as written.
  const QStringList texts = {"C:\\QoImage\\", "a, b; c=d", "  blanks kept  ", "版权所有 © Quillon",
                             "#not a comment", "\"quoted\"", ""};
  for (int i = 0; i < texts.size(); ++i)
    EXPECT_TRUE(WriteIniString(path_, "F_main", QString("k%1").arg(i), texts[i]));
  for (int i = 0; i < texts.size(); ++i)
    EXPECT_EQ(ReadIniString(path_, "F_main", QString("k%1").arg(i), "fallback"), texts[i]);
  EXPECT_TRUE(Read().contains("版权所有"));
}

TEST_F(Ini, UnreadableValuesGiveTheFallback) {
  Write("[s]\nnumber=12x\nflag=maybe\nyes=true\nbig=7\n");
  const IniFile ini(path_);
  // "12x" is not a whole number, so the fallback wins. For bools, "maybe" gives the fallback
  // either way, while "true" and a non-zero number read as true.
  EXPECT_EQ(ini.ReadInteger("s", "number", -3), -3);
  EXPECT_EQ(ini.ReadInteger("s", "missing", 9), 9);
  EXPECT_EQ(ini.ReadInteger("s", "big", 0), 7);
  EXPECT_TRUE(ini.ReadBool("s", "flag", true));
  EXPECT_FALSE(ini.ReadBool("s", "flag", false));
  EXPECT_TRUE(ini.ReadBool("s", "yes", false));
  EXPECT_TRUE(ini.ReadBool("s", "big", false));
  EXPECT_EQ(ini.ReadString("nosection", "x", "d"), "d");
}

TEST_F(Ini, GarbageFilesReadAsEmptyAndNeverThrow) {
  QByteArray garbage;
  // Deterministic byte noise that cannot parse as INI.
  for (int i = 0; i < 4096; ++i) garbage.append(char((i * 131 + 17) & 0xFF));
  for (const QByteArray& content : {garbage, WithZeros("[unclosed\n=novalue\n[]\nkey\n\0\0")}) {
    Write(content);
    const IniFile ini(path_);
    EXPECT_EQ(ini.ReadString("F_main", "E_bmp", "kept"), "kept");
    EXPECT_EQ(ini.ReadInteger("F_main", "se1", 640), 640);
  }
}

TEST_F(Ini, AFileThatCannotBeWrittenReportsFalse) {
  // /proc takes no new files, so the write reports false and the read gives the fallback.
  EXPECT_FALSE(WriteIniString("/proc/vexlo-test.ini", "F_main", "E_bmp", "x"));
  EXPECT_EQ(ReadIniString("/proc/vexlo-test.ini", "F_main", "E_bmp", "d"), "d");
}

}  // namespace
