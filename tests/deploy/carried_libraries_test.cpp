// The real carried set, end to end: deployed into a fresh data folder and loaded from there.
// This program links no FFmpeg library, so every one the process maps came through the folder.

#include "deploy/carried_files.h"
#include "deploy/ffmpegdll.h"
#include "deploy_fixtures.h"
#include "encoder/ffencoder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <gmock/gmock.h>

#include <string>

namespace {

const QStringList kFFmpegPrefixes = {"libavcodec.so.", "libavdevice.so.", "libavfilter.so.",
                                     "libavformat.so.", "libavutil.so.", "libswresample.so.",
                                     "libswscale.so."};

// The version a carried file is recorded under: the start of the original's SHA-256.
QString DigestVersionOf(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(&file);
  return QString::fromLatin1(hash.result().toHex().left(8));
}

bool IsFFmpegLibrary(const QString& fileName) {
  for (const QString& prefix : kFFmpegPrefixes)
    if (fileName.startsWith(prefix)) return true;
  return false;
}

// Paths of the FFmpeg libraries the process maps (libavc1394 and the like are not FFmpeg's).
QSet<QString> MappedFFmpegFiles() {
  QSet<QString> paths;
  QFile maps(QStringLiteral("/proc/self/maps"));
  EXPECT_TRUE(maps.open(QIODevice::ReadOnly | QIODevice::Text));
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype slash = line.indexOf('/');
    if (slash < 0) continue;
    const QString path = QString::fromUtf8(line.mid(slash));
    if (IsFFmpegLibrary(QFileInfo(path).fileName())) paths.insert(path);
  }
  return paths;
}

TEST(CarriedLibrariesTest, EmbeddedSetIsTheBuildMachinesLibrariesInStoredForm) {
  const TCarriedFileSet& set = EmbeddedCarriedFiles();
  QStringList names;
  for (const TCarriedFile& file : set) names << file.DataFile;
  ASSERT_EQ(names.size(), 8) << names.join(' ').toStdString();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(names[i].startsWith(kFFmpegPrefixes[i])) << i;
  EXPECT_EQ(names[5], "libSDL2-2.0.so.0");
  EXPECT_TRUE(names[6].startsWith(kFFmpegPrefixes[5]));
  EXPECT_TRUE(names[7].startsWith(kFFmpegPrefixes[6]));

  for (const TCarriedFile& file : set) {
    const QFileInfo original(QStringLiteral(VEXLO_CARRIED_LIBDIR "/") + file.DataFile);
    EXPECT_EQ(file.SoftVer, DigestVersionOf(original.filePath())) << file.DataFile.toStdString();
    ASSERT_GT(file.FileData.size(), 6);
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.FileData.constData());
    const qint64 length = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | qint64(bytes[3]) << 24;
    EXPECT_EQ(length, original.size()) << file.DataFile.toStdString();
    EXPECT_EQ(bytes[4], 0x78);
    EXPECT_EQ(bytes[5], 0x01);  // the fastest level
  }
}

class FirstConnectTest : public PrivateHomeTest {};

TEST_F(FirstConnectTest, FillsTheLibraryFolderAndLoadsEverythingFromIt) {
  ASSERT_TRUE(MappedFFmpegFiles().isEmpty()) << "this test program must not link FFmpeg";
  TFFEncoder encoder;
  ASSERT_FALSE(TFFEncoder::LibrariesLoaded());

  QString folder;
  LoadFFmpegLibraries(&encoder, QString(), &folder);

  EXPECT_EQ(folder, Path("data/tarnsys/ffmpeg/"));
  EXPECT_TRUE(TFFEncoder::LibrariesLoaded());
  EXPECT_TRUE(LibrariesDeployed());
  for (const TCarriedFile& file : EmbeddedCarriedFiles()) {
    const QString name = file.DataFile;
    EXPECT_EQ(ReadFileBytes(folder + name), ReadFileBytes(QStringLiteral(VEXLO_CARRIED_LIBDIR "/") + name))
        << name.toStdString();
    EXPECT_EQ(RecordedVersion(folder, name), file.SoftVer) << name.toStdString();
  }

  const QSet<QString> mapped = MappedFFmpegFiles();
  for (const QString& path : mapped)
    EXPECT_EQ(QFileInfo(path).path() + u'/', folder) << path.toStdString() << " is not the deployed copy";
  for (const QString& prefix : kFFmpegPrefixes) {
    bool found = false;
    for (const QString& path : mapped) found = found || QFileInfo(path).fileName().startsWith(prefix);
    EXPECT_TRUE(found) << prefix.toStdString() << " is not loaded";
  }

  // A second connect neither writes nor loads: not even a deleted record comes back.
  ASSERT_TRUE(QFile::remove(folder + "QoStoreFile.ini"));
  LoadFFmpegLibraries(&encoder, QString(), nullptr);
  EXPECT_FALSE(QFileInfo::exists(folder + "QoStoreFile.ini"));
}

}  // namespace
