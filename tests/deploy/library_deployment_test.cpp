/*
 * Exercises TLibraryDeployment with synthetic carried files and a mock loader inside a private
 * home folder. Files are unpacked into a folder, a version record notes each one, and the loader
 * is asked to load from that folder. The tests fix the write order and the stop at a damaged file,
 * the skipping of work once loaded or deployed, and reuse of files whose recorded version matches.
 * They also cover rewriting when a version or the record changes, load retries, folder naming and
 * defaults, error texts, and which thread calls the loader.
 */
#include "deploy/ffmpegdll.h"

#include "deploy/library_form.h"
#include "deploy/main_thread.h"
#include "deploy/qostorefile.h"
#include "deploy_fixtures.h"
#include "util/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <gmock/gmock.h>

#include <set>
#include <thread>

using testing::_;
using testing::Invoke;
using testing::Return;

namespace {

class MockLibraryLoader : public ILibraryLoader {
 public:
  MOCK_METHOD(bool, LibrariesLoaded, (), (const, override));
  MOCK_METHOD(bool, LoadLibraries, (const QString& folder), (override));
  MOCK_METHOD(QString, LastErrorText, (), (const, override));
};

// Same order as the real carried set, with SDL sitting between avutil and swresample.
const char* const kNames[] = {"libavcodec.so.59", "libavdevice.so.59", "libavfilter.so.8",
                              "libavformat.so.59", "libavutil.so.57",  "libSDL2-2.0.so.0",
                              "libswresample.so.4", "libswscale.so.6"};

// Each file's content includes its own name, so a file written under the wrong name shows up as a
// mismatch.
QByteArray ContentOf(const char* name) { return QByteArray("contents of ") + name; }

// Eight small files named like the real set; the file at `damaged` (0-based), if any, cannot be
// unpacked.
TCarriedFileSet SyntheticSet(int damaged = -1) {
  TCarriedFileSet set;
  for (int i = 0; i < 8; ++i) {
    QByteArray stored = StoredForm(ContentOf(kNames[i]));
    // Cutting 5 bytes removes the 4-byte Adler-32 trailer of the zlib stream and one data byte, so
    // unpacking this file fails.
    if (i == damaged) stored.chop(5);
    // Every file gets the same version "00000000", which the version-record checks compare
    // against.
    set.push_back({kNames[i], "00000000", stored});
  }
  return set;
}

class LibraryDeploymentTest : public PrivateHomeTest {
 protected:
  void SetUp() override {
    PrivateHomeTest::SetUp();
    // The deployment reports the folder it used with a trailing '/', so folder_ is kept in that
    // form for comparisons.
    folder_ = Path("libs") + u'/';
    // By default the mock tracks one flag: LoadLibraries sets loaded_, and LibrariesLoaded reports
    // it, so a load changes later answers.
    ON_CALL(loader_, LibrariesLoaded()).WillByDefault(Invoke([this] { return loaded_; }));
    ON_CALL(loader_, LoadLibraries(_)).WillByDefault(Invoke([this](const QString&) {
      return loaded_ = true;
    }));
  }

  QStringList FilesInFolder() const { return QDir(folder_).entryList(QDir::Files, QDir::Name); }

  QString folder_;
  bool loaded_ = false;
  // NiceMock keeps calls without an expectation, such as LastErrorText, from producing warnings.
  testing::NiceMock<MockLibraryLoader> loader_;
};

TEST_F(LibraryDeploymentTest, FirstRunWritesEveryFileThenLoadsFromTheFolder) {
  TLibraryDeployment deployment(SyntheticSet());
  // Checks every file's content from inside the load call, proving all files are written before
  // loading begins.
  EXPECT_CALL(loader_, LoadLibraries(folder_)).WillOnce(Invoke([&](const QString& folder) {
    for (const char* name : kNames) EXPECT_EQ(ReadFileBytes(folder + name), ContentOf(name));
    return loaded_ = true;
  }));
  QString used;

  // The folder is given without a trailing separator; the used folder comes back with one.
  deployment.LoadFFmpegLibraries(&loader_, Path("libs"), &used);

  EXPECT_EQ(used, folder_);
  EXPECT_TRUE(deployment.LibrariesDeployed());
  for (const char* name : kNames) EXPECT_EQ(RecordedVersion(folder_, name), "00000000") << name;
  // Eight libraries plus the version record.
  EXPECT_EQ(FilesInFolder().size(), 9);
}

TEST_F(LibraryDeploymentTest, FilesAreWrittenInOrderAndADamagedOneStopsTheRest) {
  // With damaged = 3, files 0 to 2 are written and recorded, while files 3 to 7 are neither. The
  // error is VexloError and the loader is never called.
  for (int damaged : {0, 3, 7}) {
    // Clears the previous iteration's files, since every iteration shares one fixture folder.
    QDir(folder_).removeRecursively();
    TLibraryDeployment deployment(SyntheticSet(damaged));
    EXPECT_CALL(loader_, LoadLibraries(_)).Times(0);

    EXPECT_THROW(deployment.LoadFFmpegLibraries(&loader_, folder_, nullptr), VexloError);

    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(QFileInfo::exists(folder_ + kNames[i]), i < damaged) << kNames[i];
      EXPECT_EQ(RecordedVersion(folder_, kNames[i]).has_value(), i < damaged) << kNames[i];
    }
    EXPECT_FALSE(deployment.LibrariesDeployed());
    // Clears this iteration's Times(0) expectation so it does not pile up with the next one.
    testing::Mock::VerifyAndClearExpectations(&loader_);
  }
}

// After one success, the deployed flag makes later calls return at once. They report the folder as
// used but neither write nor load, even with the folder gone or no loader given.
TEST_F(LibraryDeploymentTest, SecondCallWritesAndLoadsNothing) {
  TLibraryDeployment deployment(SyntheticSet());
  deployment.LoadFFmpegLibraries(&loader_, folder_, nullptr);
  QDir(folder_).removeRecursively();
  EXPECT_CALL(loader_, LoadLibraries(_)).Times(0);

  QString used;
  deployment.LoadFFmpegLibraries(&loader_, folder_, &used);
  deployment.LoadFFmpegLibraries(nullptr, folder_, nullptr);  // the flag answers without a loader

  EXPECT_EQ(used, folder_);
  EXPECT_FALSE(QFileInfo::exists(folder_));
}

// When the loader already reports loaded, no folder is made and the deployment does not count
// itself as deployed.
TEST_F(LibraryDeploymentTest, LibrariesAlreadyLoadedMeansNothingToDo) {
  loaded_ = true;
  TLibraryDeployment deployment(SyntheticSet());
  EXPECT_CALL(loader_, LoadLibraries(_)).Times(0);
  deployment.LoadFFmpegLibraries(&loader_, folder_, nullptr);
  EXPECT_FALSE(QFileInfo::exists(folder_));
  EXPECT_FALSE(deployment.LibrariesDeployed());
}

TEST_F(LibraryDeploymentTest, NextStartLoadsWhatIsInPlaceWithoutWriting) {
  // A fresh deployment with no loader still writes the folder and its record.
  TLibraryDeployment(SyntheticSet()).LoadFFmpegLibraries(nullptr, folder_, nullptr);
  for (const char* name : kNames) WriteFileBytes(folder_ + name, "kept");

  // A new instance, as on the next program start, finds every recorded version current and loads
  // the overwritten files as they are.
  TLibraryDeployment nextStart(SyntheticSet());
  EXPECT_CALL(loader_, LoadLibraries(folder_));
  nextStart.LoadFFmpegLibraries(&loader_, folder_, nullptr);

  for (const char* name : kNames) EXPECT_EQ(ReadFileBytes(folder_ + name), "kept") << name;
}

// With the record current and one library deleted, one connect calls the loader twice. Two
// failures raise VexloError and leave the deployment not deployed. The deleted file is not
// restored.
TEST_F(LibraryDeploymentTest, DeletedLibraryWithCurrentRecordFailsTwiceAndKeepsTrying) {
  TLibraryDeployment(SyntheticSet()).LoadFFmpegLibraries(nullptr, folder_, nullptr);
  ASSERT_TRUE(QFile::remove(folder_ + "libavformat.so.59"));

  TLibraryDeployment nextStart(SyntheticSet());
  const QString reason = QStringLiteral("Cannot load %1libavformat.so.59: no such file").arg(folder_);
  EXPECT_CALL(loader_, LoadLibraries(folder_)).Times(2).WillRepeatedly(Return(false));
  EXPECT_CALL(loader_, LastErrorText()).WillRepeatedly(Return(reason));
  try {
    nextStart.LoadFFmpegLibraries(&loader_, folder_, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const VexloError& error) {
    // The message is a fixed text, CR LF, then the loader's own error text.
    EXPECT_EQ(error.message(), QStringLiteral("ffmpeg初始化失败!\r\n") + reason);
  }
  EXPECT_FALSE(QFileInfo::exists(folder_ + "libavformat.so.59"));
  EXPECT_FALSE(nextStart.LibrariesDeployed());

  // The next connect tries again, here succeeding in its second run.
  testing::Mock::VerifyAndClearExpectations(&loader_);
  // Because the first connect failed, the next one tries again; one failure followed by a success
  // is enough.
  EXPECT_CALL(loader_, LoadLibraries(folder_)).WillOnce(Return(false)).WillOnce(Return(true));
  EXPECT_NO_THROW(nextStart.LoadFFmpegLibraries(&loader_, folder_, nullptr));
  EXPECT_TRUE(nextStart.LibrariesDeployed());
}

// Without the record no file counts as current, so all eight are rewritten from the carried data
// and recorded again, even though their names are present.
TEST_F(LibraryDeploymentTest, OnlyTheRecordDeletedRewritesEveryFile) {
  TLibraryDeployment(SyntheticSet()).LoadFFmpegLibraries(nullptr, folder_, nullptr);
  for (const char* name : kNames) WriteFileBytes(folder_ + name, "stale");
  ASSERT_TRUE(QFile::remove(folder_ + kVersionRecordName));

  TLibraryDeployment(SyntheticSet()).LoadFFmpegLibraries(&loader_, folder_, nullptr);

  for (const char* name : kNames) {
    EXPECT_EQ(ReadFileBytes(folder_ + name), ContentOf(name)) << name;
    EXPECT_EQ(RecordedVersion(folder_, name), "00000000") << name;
  }
}

// Versions are compared file by file. Only the two files whose version changed are rewritten; the
// other six keep their older contents and recorded version.
TEST_F(LibraryDeploymentTest, ANewBuildRefreshesExactlyTheFilesWhoseVersionChanged) {
  // The deployment an older build left behind, each file recorded under its own version.
  TCarriedFileSet oldBuild = SyntheticSet();
  for (TCarriedFile& file : oldBuild) file.SoftVer = QStringLiteral("1a2b3c4d");
  TLibraryDeployment(oldBuild).LoadFFmpegLibraries(nullptr, folder_, nullptr);
  for (const char* name : kNames) WriteFileBytes(folder_ + name, "from the older build");

  // The new build carries new avcodec and swscale files and the same others.
  TCarriedFileSet newBuild = oldBuild;
  const std::set<QString> changed = {"libavcodec.so.59", "libswscale.so.6"};
  for (TCarriedFile& file : newBuild)
    if (changed.count(file.DataFile)) file.SoftVer = QStringLiteral("0f0e0d0c");
  EXPECT_CALL(loader_, LoadLibraries(folder_));
  TLibraryDeployment(newBuild).LoadFFmpegLibraries(&loader_, folder_, nullptr);

  for (const char* name : kNames) {
    const bool refreshed = changed.count(name) > 0;
    EXPECT_EQ(ReadFileBytes(folder_ + name), refreshed ? ContentOf(name) : "from the older build") << name;
    EXPECT_EQ(RecordedVersion(folder_, name), refreshed ? "0f0e0d0c" : "1a2b3c4d") << name;
  }

  // Going back to the older build puts its files back, as its engine expects them.
  TLibraryDeployment(oldBuild).LoadFFmpegLibraries(nullptr, folder_, nullptr);
  for (const char* name : kNames) EXPECT_EQ(RecordedVersion(folder_, name), "1a2b3c4d") << name;
}

// With no folder named, XDG_DATA_HOME/tarnsys/ffmpeg/ is used, or
// HOME/.local/share/tarnsys/ffmpeg/ when that variable is unset.
TEST_F(LibraryDeploymentTest, WithoutAFolderTheDataHomeIsUsed) {
  const struct {
    const char* what;
    std::optional<QString> dataHome;
    QString expected;
  } cases[] = {
      {"XDG_DATA_HOME set", Path("data"), Path("data/tarnsys/ffmpeg/")},
      {"XDG_DATA_HOME unset", std::nullopt, Path("home/.local/share/tarnsys/ffmpeg/")},
  };
  for (const auto& c : cases) {
    // The fixture's TearDown restores whatever value the variable had before the test.
    if (c.dataHome) qputenv("XDG_DATA_HOME", QFile::encodeName(*c.dataHome));
    else qunsetenv("XDG_DATA_HOME");
    QString used;
    TLibraryDeployment(SyntheticSet()).LoadFFmpegLibraries(nullptr, QString(), &used);
    EXPECT_EQ(used, c.expected) << c.what;
    EXPECT_EQ(ReadFileBytes(c.expected + "libavutil.so.57"), ContentOf("libavutil.so.57")) << c.what;
  }
}

// A missing separator is added, an existing '/' is not doubled, and a trailing backslash becomes
// '/'.
TEST_F(LibraryDeploymentTest, NamedFolderAlwaysEndsInASeparator) {
  const struct {
    QString given;
    QString used;
  } cases[] = {
      {Path("a"), Path("a/")},
      {Path("b/"), Path("b/")},
      {Path("c") + u'\\', Path("c/")},
  };
  for (const auto& c : cases) {
    QString used;
    TLibraryDeployment(SyntheticSet()).LoadFFmpegLibraries(nullptr, c.given, &used);
    EXPECT_EQ(used, c.used);
    EXPECT_TRUE(QFileInfo(c.used + "libswscale.so.6").isFile()) << c.used.toStdString();
  }
}

TEST_F(LibraryDeploymentTest, AFolderThatCannotBeMadeIsReported) {
  // A plain file at the folder's path keeps the folder from being created. The error carries a
  // fixed text, CR LF, and the folder with its trailing '/'.
  WriteFileBytes(Path("libs"), "a file in the folder's place");
  TLibraryDeployment deployment(SyntheticSet());
  try {
    deployment.LoadFFmpegLibraries(&loader_, folder_, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const VexloError& error) {
    EXPECT_EQ(error.message(), QStringLiteral("文件夹创建失败!\r\n") + folder_);
  }
}

// The queued call can only run if events are processed during the deployment. The loader is still
// expected to be called on the main thread.
TEST_F(LibraryDeploymentTest, MainThreadKeepsServingEventsWhileDeploying) {
  bool served = false;
  QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { served = true; }, Qt::QueuedConnection);
  bool loaderOnMainThread = false;
  EXPECT_CALL(loader_, LoadLibraries(_)).WillOnce(Invoke([&](const QString&) {
    loaderOnMainThread = IsMainThread();
    return true;
  }));

  TLibraryDeployment(SyntheticSet()).LoadFFmpegLibraries(&loader_, folder_, nullptr);

  EXPECT_TRUE(served);
  EXPECT_TRUE(loaderOnMainThread);
}

// Started from another thread, the deployment calls the loader on that thread and still writes and
// records all files.
TEST_F(LibraryDeploymentTest, RunsOnAWorkerThread) {
  bool loaderOnMainThread = true;
  EXPECT_CALL(loader_, LoadLibraries(_)).WillOnce(Invoke([&](const QString&) {
    loaderOnMainThread = IsMainThread();
    return true;
  }));
  TLibraryDeployment deployment(SyntheticSet());

  std::thread worker([&] { deployment.LoadFFmpegLibraries(&loader_, folder_, nullptr); });
  worker.join();

  EXPECT_FALSE(loaderOnMainThread);
  EXPECT_TRUE(deployment.LibrariesDeployed());
  EXPECT_EQ(FilesInFolder().size(), 9);
}

// The form is named f_ffmpegdll and owns one store component per carried file, in order. Each
// component copies the file's name, version and data.
TEST(LibraryFormTest, HoldsOneNamedComponentPerCarriedFileInOrder) {
  const TCarriedFileSet set = SyntheticSet();
  Tf_ffmpegdll form(set);
  EXPECT_EQ(form.objectName(), "f_ffmpegdll");
  ASSERT_EQ(form.StoreFiles().size(), set.size());
  for (size_t i = 0; i < set.size(); ++i) {
    const TQoStoreFile* storeFile = form.StoreFiles()[i];
    // Component names count from 1 while the index counts from 0, so the first is QoStoreFile1.
    EXPECT_EQ(storeFile->objectName(), QStringLiteral("QoStoreFile%1").arg(i + 1));
    EXPECT_EQ(storeFile->parent(), &form);
    EXPECT_EQ(storeFile->DataFile(), set[i].DataFile);
    EXPECT_EQ(storeFile->FileName(), set[i].DataFile);
    EXPECT_EQ(storeFile->SoftVer(), set[i].SoftVer);
    EXPECT_EQ(storeFile->Data(), set[i].FileData);
  }
}

}  // namespace
