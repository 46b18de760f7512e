/*
 * Exercises the path and file helpers: splitting paths, existence checks that trim the path and
 * may remove empty files or build folders, free-name numbering, size and read-only queries,
 * deletes with retries, and the choice of the application's writable folder. Each fixture test
 * works inside its own QTemporaryDir. Where a test needs something that cannot be deleted or
 * written, it uses kernel pseudo entries under /proc.
 */
#include "test_support.h"
#include "util/errors.h"
#include "util/file_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Each row lists the expected parts of one path. The folder keeps its final slash, and the name
// and extension come both with and without the dot.
struct SplitCase {
  const char* path;
  const char* folder;
  const char* nameWithExt;
  const char* nameWithoutExt;
  const char* extWithDot;
  const char* extWithoutDot;
};

class PathSplitting : public ::testing::TestWithParam<SplitCase> {};

TEST_P(PathSplitting, GivesFolderNameAndExtension) {
  const SplitCase& c = GetParam();
  const QString path = QString::fromUtf8(c.path);
  EXPECT_EQ(GetFileFolder(path), QString::fromUtf8(c.folder));
  EXPECT_EQ(GetFileBaseName(path, true), QString::fromUtf8(c.nameWithExt));
  EXPECT_EQ(GetFileBaseName(path, false), QString::fromUtf8(c.nameWithoutExt));
  EXPECT_EQ(GetFileExt(path, true), QString::fromUtf8(c.extWithDot));
  EXPECT_EQ(GetFileExt(path, false), QString::fromUtf8(c.extWithoutDot));
}

// The rows show backslashes turned into slashes and extensions lowercased, non-ASCII letters
// included. Surrounding blanks and tabs are trimmed, a name that starts with a dot is all
// extension, and a path ending in a slash has an empty name and extension.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathSplitting,
    ::testing::Values(
        SplitCase{"/home/u/Photos/IMG.JPG", "/home/u/Photos/", "IMG.JPG", "IMG", ".jpg", "jpg"},
        SplitCase{"c:\\x\\archive.tar.gz", "c:/x/", "archive.tar.gz", "archive.tar", ".gz", "gz"},
        SplitCase{"c:/x\\.ini", "c:/x/", ".ini", "", ".ini", "ini"},
        SplitCase{"a.b.c", "", "a.b.c", "a.b", ".c", "c"},
        SplitCase{"README", "", "README", "README", "", ""},
        SplitCase{"/var/data/", "/var/data/", "", "", "", ""},
        SplitCase{"/tmp/ Name.PnG \t", "/tmp/", "Name.PnG", "Name", ".png", "png"},
        SplitCase{"/照片/水印.ÄBC", "/照片/", "水印.ÄBC", "水印", ".Äbc", "Äbc"}));

class FileHelpers : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(FileHelpers, CheckFileExistsTreatsBlankPathsAsMissing) {
  for (const char* blank : {"", "   ", "\t\r\n"}) EXPECT_FALSE(CheckFileExists(blank, true)) << blank;
}

TEST_F(FileHelpers, CheckFileExistsRemovesEmptyFilesOnlyWhenAsked) {
  const QString empty = Path("empty.jpg");
  WriteFile(empty, "");
  EXPECT_TRUE(CheckFileExists(empty, false));
  EXPECT_TRUE(QFileInfo::exists(empty));

  QFile::setPermissions(empty, QFile::ReadOwner);  // write protection does not save it
  // The path padded with blanks and a newline is trimmed first. With removal asked for, a
  // zero-length file counts as missing and is deleted.
  EXPECT_FALSE(CheckFileExists("  " + empty + "\n", true));
  EXPECT_FALSE(QFileInfo::exists(empty));

  const QString full = Path("full.jpg");
  WriteFile(full, "x");
  EXPECT_TRUE(CheckFileExists(full, true));
  EXPECT_TRUE(QFileInfo::exists(full));
}

TEST_F(FileHelpers, CheckFileExistsIsFalseForAFolder) {
  EXPECT_FALSE(CheckFileExists(dir_.path(), true));
  EXPECT_TRUE(QFileInfo(dir_.path()).isDir());
}

TEST_F(FileHelpers, CheckFolderExistsBuildsMissingLevels) {
  // The path mixes backslash and slash. With creation off nothing is built; with it on, every
  // missing level is created after the leading blank is trimmed; a blank path is refused.
  const QString deep = Path("one\\two/three/");
  EXPECT_FALSE(CheckFolderExists(deep, false));
  EXPECT_FALSE(QFileInfo::exists(Path("one")));
  EXPECT_TRUE(CheckFolderExists(" " + deep, true));
  EXPECT_TRUE(QFileInfo(Path("one/two/three")).isDir());
  EXPECT_FALSE(CheckFolderExists("  ", true));
}

TEST_F(FileHelpers, CheckFolderExistsFailsWhereAFileStands) {
  WriteFile(Path("plain"), "x");
  // A plain file standing where a folder level should be makes building fail.
  EXPECT_FALSE(CheckFolderExists(Path("plain/sub"), true));
}

TEST_F(FileHelpers, FreeFileNameNumbersPastEveryTakenName) {
  // A free name comes back unchanged. Once it is taken, " (n)" goes before the extension, starting
  // at 2, and files, dangling links and folders all count as taken, so after 2, 3 and 4 the answer
  // is 5. A name with no extension gets the suffix at its end.
  EXPECT_EQ(FreeFileName(Path("default.mp4")), Path("default.mp4"));
  WriteFile(Path("default.mp4"), "old");
  EXPECT_EQ(FreeFileName(Path("default.mp4")), Path("default (2).mp4"));
  WriteFile(Path("default (2).mp4"), "old");
  QFile::link(Path("nowhere"), Path("default (3).mp4"));  // a dangling link is taken too
  QDir().mkdir(Path("default (4).mp4"));
  EXPECT_EQ(FreeFileName(Path("default.mp4")), Path("default (5).mp4"));
  WriteFile(Path("录像 1"), "old");
  EXPECT_EQ(FreeFileName(Path("录像 1")), Path("录像 1 (2)"));
  EXPECT_EQ(QFile(Path("default.mp4")).size(), 3) << "nothing is touched";
}

TEST_F(FileHelpers, FileSizeOfReportsSizeOrMinusOne) {
  WriteFile(Path("five"), "12345");
  EXPECT_EQ(FileSizeOf(Path("five")), 5);
  EXPECT_EQ(FileSizeOf(Path("missing")), -1);
}

TEST_F(FileHelpers, SetFileReadOnlyTogglesWriteProtection) {
  const QString file = Path("doc.txt");
  WriteFile(file, "x");
  EXPECT_TRUE(SetFileReadOnly(file, true));
  EXPECT_FALSE(QFileInfo(file).permissions() & QFile::WriteOwner);
  EXPECT_TRUE(SetFileReadOnly(file, false));
  EXPECT_TRUE(QFileInfo(file).permissions() & QFile::WriteOwner);
  EXPECT_FALSE(SetFileReadOnly(Path("missing"), true));
}

TEST_F(FileHelpers, DeleteFileRetryRemovesFilesAndAcceptsMissingOnes) {
  const QString file = Path("old.avi");
  WriteFile(file, "data");
  // Read-only permission does not stop the delete. Deleting an already missing file, or a blank
  // path, also reports success.
  QFile::setPermissions(file, QFile::ReadOwner);
  EXPECT_TRUE(DeleteFileRetry(file, true, 3));
  EXPECT_FALSE(QFileInfo::exists(file));
  EXPECT_TRUE(DeleteFileRetry(file, true, 3));
  EXPECT_TRUE(DeleteFileRetry("   ", true, 3));
}

// A kernel pseudo file exists and can never be deleted, whoever runs the test.
TEST_F(FileHelpers, DeleteFileRetryReportsAFileThatStays) {
  const QString stubborn = QStringLiteral("/proc/self/status");
  ASSERT_TRUE(QFileInfo::exists(stubborn));
  // With raising off, a failed delete only returns false. With it on, the VexloError carries the
  // fixed text, a CRLF and the trimmed path, in both message() and what().
  EXPECT_FALSE(DeleteFileRetry(stubborn, false, 2));
  try {
    DeleteFileRetry(" " + stubborn, true, 2);
    FAIL() << "no error raised";
  } catch (const VexloError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("文件删除失败\r\n/proc/self/status"));
    EXPECT_STREQ(error.what(), "文件删除失败\r\n/proc/self/status");
  }
}

TEST_F(FileHelpers, DeleteFolderRemovesTreeButNotWhatLinksPointTo) {
  QTemporaryDir outside;
  const QString precious = outside.filePath("precious.txt");
  WriteFile(precious, "keep");
  QDir().mkpath(Path("victim/a/b"));
  WriteFile(Path("victim/a/b/file"), "x");
  WriteFile(Path("victim/.hidden"), "x");
  ASSERT_TRUE(QFile::link(outside.path(), Path("victim/a/link")));

  // The tree goes, hidden file included, and the link inside it is removed as a link, so the file
  // it points to survives. Deleting a missing or empty path reports success.
  EXPECT_TRUE(DeleteFolder(Path("victim"), true, false));
  EXPECT_FALSE(QFileInfo::exists(Path("victim")));
  EXPECT_TRUE(QFileInfo::exists(precious));
  EXPECT_TRUE(DeleteFolder(Path("victim"), true, false));
  EXPECT_TRUE(DeleteFolder("", true, false));
}

// Kernel pseudo folders cannot be deleted by anyone; this one holds plain files only.
TEST_F(FileHelpers, DeleteFolderReportsAFolderThatStays) {
  const QString stubborn = QStringLiteral("/proc/self/fdinfo");
  EXPECT_FALSE(DeleteFolder(stubborn, false, false));
  try {
    DeleteFolder(stubborn, true, true);
    FAIL() << "no error raised";
  } catch (const VexloError& error) {
    // The reported path ends in a slash.
    EXPECT_EQ(error.message(), QStringLiteral("路径删除失败!\r\n/proc/self/fdinfo/"));
  }
}

TEST_F(FileHelpers, AppFolderIsTheExecutablesWritableFolder) {
  // The app folder is the executable's folder with a final slash. The listing afterwards shows
  // that the writability probe of AppFolderFor removes whatever it created.
  EXPECT_EQ(AppFolder(), GetFileFolder(ExecutablePath()));
  EXPECT_TRUE(AppFolder().endsWith('/'));
  EXPECT_EQ(AppFolderFor(dir_.path()), dir_.path() + '/');
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());  // the probe leaves nothing behind
}

TEST_F(FileHelpers, AppFolderFallsBackToTheConfigFolder) {
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
  // Points the config base into the temporary folder; the saved value is put back at the end.
  qputenv("XDG_CONFIG_HOME", Path("config").toUtf8());
  // Nothing can be created under /proc, not even by root.
  EXPECT_EQ(AppFolderFor("/proc/"), Path("config/Vexlo/"));
  EXPECT_TRUE(QFileInfo(Path("config/Vexlo")).isDir());
  if (geteuid() != 0) {  // permission bits do not bind root
    QDir().mkpath(Path("locked"));
    QFile::setPermissions(Path("locked"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(AppFolderFor(Path("locked")), Path("config/Vexlo/"));
  }
  // A relative config base is not used; the fallback becomes .config under the home folder.
  qputenv("XDG_CONFIG_HOME", "relative/is/ignored");
  EXPECT_EQ(AppFolderFor("/proc/"), QDir::homePath() + "/.config/Vexlo/");
  qputenv("XDG_CONFIG_HOME", savedConfig);
}

}  // namespace
