/*
 * Tests a component that holds a blob of data together with a file name and a padded software
 * version. It streams that data in from a QIODevice and back out to one. On disk it turns the
 * stored form back into the original bytes at a target path, and keeps one INI record per folder
 * with the version written for each file name. NeedsWrite compares that record's entry with the
 * padded version, and SaveToFile writes the file before it records the version. A damaged stored
 * form leaves no file under any name, and a failure leaves the record as it was.
 */
#include "deploy/qostorefile.h"

#include "deploy_fixtures.h"
#include "util/errors.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <optional>

using testing::HasSubstr;

namespace {

// Each case traces trim, then cut to the first eight characters, then left-pad with zeros: "  7
// \t" trims to "7" and pads to "00000007", and " 123456789 " trims to nine digits and is cut to
// "12345678".
TEST(PadVersionTest, TrimsCutsAndPadsToEightCharacters) {
  const struct {
    const char* text;
    const char* padded;
  } cases[] = {
      {"", "00000000"},          {"12", "00000012"},         {"  7 \t", "00000007"},
      {"00000010", "00000010"}, {"123456789", "12345678"}, {" 123456789 ", "12345678"},
  };
  // The case text is streamed in quotes, so the blanks and tabs of a failing case stay visible.
  for (const auto& c : cases) EXPECT_EQ(PadVersion(c.text), c.padded) << '"' << c.text << '"';
}

// A new component starts with the all-zero padded version and no name or data. Its QObject parent
// takes ownership, so owner deletes it at the end of the test and no delete is needed.
TEST(TQoStoreFileTest, NewComponentAndItsNames) {
  QObject owner;
  auto* storeFile = new TQoStoreFile(&owner);
  EXPECT_EQ(storeFile->parent(), &owner);
  EXPECT_EQ(storeFile->SoftVer(), "00000000");
  EXPECT_TRUE(storeFile->DataFile().isEmpty());
  EXPECT_TRUE(storeFile->Data().isEmpty());

  // DataFile and FileName are one field, also through the property system.
  storeFile->setProperty("FileName", QStringLiteral("libavutil.so.57"));
  EXPECT_EQ(storeFile->DataFile(), "libavutil.so.57");
  storeFile->SetDataFile(QStringLiteral("libswscale.so.6"));
  EXPECT_EQ(storeFile->property("FileName").toString(), "libswscale.so.6");
}

TEST(TQoStoreFileTest, StreamingReplacesDataAndSizesTheOutput) {
  TQoStoreFile storeFile;
  QByteArray first("old contents that are longer");
  QBuffer in(&first);
  in.open(QIODevice::ReadOnly);
  storeFile.ReadFileData(in);

  // Streaming in takes what is left in the stream, in place of the earlier data.
  QByteArray second("skip|stored bytes");
  QBuffer again(&second);
  again.open(QIODevice::ReadOnly);
  // Position 5 is just past "skip|", so only "stored bytes" remains to be read.
  again.seek(5);
  storeFile.ReadFileData(again);
  EXPECT_EQ(storeFile.Data(), "stored bytes");

  QByteArray target("a much longer buffer that was here before");
  QBuffer out(&target);
  out.open(QIODevice::ReadWrite);
  // Neither the longer earlier contents nor the position 10 survive: the output ends up holding
  // exactly the twelve data bytes from its start.
  out.seek(10);
  storeFile.WriteFileData(out);
  EXPECT_EQ(target, "stored bytes");
}

// Each test works in a libs folder inside the private home that PrivateHomeTest provides, with the
// component named libfake.so.1. Target is the path that file takes in that folder.
class StoreFileOnDiskTest : public PrivateHomeTest {
 protected:
  void SetUp() override {
    PrivateHomeTest::SetUp();
    folder_ = Path("libs") + u'/';
    ASSERT_TRUE(QDir().mkpath(folder_));
    storeFile_.SetDataFile(QStringLiteral("libfake.so.1"));
  }

  // UseOriginal passes original bytes through the StoredForm helper, so SaveToFile should write
  // them back unchanged. UseStored hands bytes over as they are, which lets the damaged-data test
  // feed in corrupted stored forms.
  void UseOriginal(const QByteArray& original) { UseStored(StoredForm(original)); }
  void UseStored(QByteArray stored) {
    QBuffer stream(&stored);
    stream.open(QIODevice::ReadOnly);
    storeFile_.ReadFileData(stream);
  }
  // Writes the folder's version record directly as raw INI text, to set up what NeedsWrite and
  // SaveToFile will find.
  void WriteRecord(const QByteArray& text) { WriteFileBytes(folder_ + kVersionRecordName, text); }
  QString Target() const { return folder_ + storeFile_.DataFile(); }

  QString folder_;
  TQoStoreFile storeFile_;
};

// NeedsWrite is false only when the record has a section for the file name whose ver value,
// trimmed and padded, equals the padded version. Version order does not matter, so a newer record
// also asks for a write. A present but empty value asks for a write even against the all-zero
// version, as does unparsable text or a record naming only other files.
TEST_F(StoreFileOnDiskTest, NeedsWriteFollowsTheVersionRecord) {
  const struct {
    const char* what;
    std::optional<QByteArray> record;  // nullopt: no record file
    const char* softVer;
    bool needsWrite;
  } cases[] = {
      {"no record", std::nullopt, "00000000", true},
      {"equal versions count as current", "[libfake.so.1]\nver=00000000\n", "00000000", false},
      {"older record", "[libfake.so.1]\nver=00000009\n", "00000010", true},
      {"newer record", "[libfake.so.1]\nver=00000011\n", "00000010", true},
      {"digest of another build", "[libfake.so.1]\nver=3fa9c2d1\n", "0b81e4f7", true},
      {"same digest", "[libfake.so.1]\nver=3fa9c2d1\n", "3fa9c2d1", false},
      {"blanks around the value", "[libfake.so.1]\nver =   00000010  \n", "00000010", false},
      {"short record value is padded", "[libfake.so.1]\nver=12\n", "00000012", false},
      {"nine digits compare as eight", "[libfake.so.1]\nver=12345678\n", "123456789", false},
      {"nine digits in the record", "[libfake.so.1]\nver=123456789\n", "12345679", true},
      {"empty value", "[libfake.so.1]\nver=\n", "00000000", true},
      {"only other files recorded", "[libother.so.2]\nver=00000000\n", "00000000", true},
      {"record of garbage", "\x01\x02 not an ini file at all", "00000000", true},
  };
  int caseNumber = 0;
  for (const auto& c : cases) {
    // A folder per case: QSettings may serve a record rewritten within the same millisecond
    // from its cache.
    const QString folder = Path(QStringLiteral("case%1/").arg(++caseNumber));
    ASSERT_TRUE(QDir().mkpath(folder));
    // With nullopt no record file is written, so the case folder stays empty.
    if (c.record) WriteFileBytes(folder + kVersionRecordName, *c.record);
    // The comparison uses padded forms: a version of 123456789 is cut to 12345678 and matches a
    // record of 12345678. A record of 123456789 is cut the same way and so fails to match
    // 12345679.
    storeFile_.SetSoftVer(c.softVer);
    // The target file is never there: a record that says current is believed regardless.
    EXPECT_EQ(storeFile_.NeedsWrite(folder + storeFile_.DataFile()), c.needsWrite) << c.what;
  }
}

// A folder under the record's name is a path that exists but cannot be read as a file; NeedsWrite
// answers true instead of failing.
TEST_F(StoreFileOnDiskTest, NeedsWriteIsTrueWhenTheRecordCannotBeRead) {
  ASSERT_TRUE(QDir().mkpath(folder_ + kVersionRecordName));  // a folder where the file should be
  EXPECT_TRUE(storeFile_.NeedsWrite(Target()));
}

// SaveToFile creates the missing folders, writes the original bytes, then records the padded
// version in that folder's record. After that, NeedsWrite on the same path is false, and the
// listing shows nothing else was left in the folder.
TEST_F(StoreFileOnDiskTest, SaveWritesTheFileAndRecordsItsVersion) {
  QByteArray original(300000, '\0');
  // A 300000-byte varying pattern, so the round trip checks each byte against data that is not one
  // repeated value.
  for (qsizetype i = 0; i < original.size(); ++i) original[i] = char((i * 7919) >> 3);
  UseOriginal(original);
  // The leading blanks are trimmed and the rest padded, giving 00000042 in the record.
  storeFile_.SetSoftVer(QStringLiteral("  42"));
  const QString target = Path("new/deeper/libfake.so.1");  // folders made on the way

  storeFile_.SaveToFile(target);

  EXPECT_EQ(ReadFileBytes(target), original);
  EXPECT_EQ(RecordedVersion(Path("new/deeper/"), "libfake.so.1"), "00000042");
  EXPECT_FALSE(storeFile_.NeedsWrite(target));
  EXPECT_EQ(QDir(Path("new/deeper")).entryList(QDir::Files, QDir::Name),
            QStringList({"QoStoreFile.ini", "libfake.so.1"}));
}

TEST_F(StoreFileOnDiskTest, SaveReplacesAReadOnlyFileAndKeepsOtherSections) {
  WriteFileBytes(Target(), "the old library");
  ASSERT_TRUE(QFile::setPermissions(Target(), QFile::ReadOwner | QFile::ReadGroup));
  WriteRecord("[libother.so.2]\nver=00000005\n");
  UseOriginal("the new library");

  storeFile_.SaveToFile(Target());

  EXPECT_EQ(ReadFileBytes(Target()), "the new library");
  EXPECT_EQ(RecordedVersion(folder_, "libfake.so.1"), "00000000");
  EXPECT_EQ(RecordedVersion(folder_, "libother.so.2"), "00000005");
}

// No data was read in, so SaveToFile truncates the existing file to zero bytes and still records
// the default version.
TEST_F(StoreFileOnDiskTest, EmptyDataWritesAnEmptyFile) {
  WriteFileBytes(Target(), "something");
  storeFile_.SaveToFile(Target());
  EXPECT_TRUE(QFileInfo(Target()).isFile());
  EXPECT_EQ(QFileInfo(Target()).size(), 0);
  EXPECT_EQ(RecordedVersion(folder_, "libfake.so.1"), "00000000");
}

// Every damaged stored form makes SaveToFile throw a VexloError whose message names zlib and the
// target path. Afterwards the old file is gone and the record still says 00000001 rather than the
// newer 00000002.
TEST_F(StoreFileOnDiskTest, DamagedDataRemovesTheOldFileAndLeavesTheRecord) {
  const QByteArray original(100000, 'v');
  const QByteArray good = StoredForm(original);
  // Overwrites the first four bytes with a length, lowest byte first, and keeps the rest of the
  // good stored form. Lengths one above, one below and 0xffffffff must all be refused.
  auto withLength = [&](quint32 length) {
    QByteArray stored = good;
    for (int i = 0; i < 4; ++i) stored[i] = char(length >> (8 * i));
    return stored;
  };
  QByteArray flipped = good;
  flipped[flipped.size() - 2] = char(flipped[flipped.size() - 2] ^ 0x55);  // in the checksum
  QByteArray badHeader = good;
  // Changes the byte right after the four-byte length field.
  badHeader[4] = 0x12;

  const struct {
    const char* what;
    QByteArray stored;
  } cases[] = {
      {"cut in the middle", good.left(good.size() / 2)},
      {"only the length", good.left(4)},
      {"shorter than the length field", good.left(3)},
      {"checksum damaged", flipped},
      {"not a zlib header", badHeader},
      {"recorded length too large", withLength(original.size() + 1)},
      {"recorded length too small", withLength(original.size() - 1)},
      {"recorded length of 4 GiB", withLength(0xffffffffu)},
  };
  for (const auto& c : cases) {
    WriteFileBytes(Target(), "the old library");
    WriteRecord("[libfake.so.1]\nver=00000001\n");
    storeFile_.SetSoftVer(QStringLiteral("00000002"));
    UseStored(c.stored);

    // ADD_FAILURE inside the try marks a case where SaveToFile returned normally instead of
    // throwing.
    try {
      storeFile_.SaveToFile(Target());
      ADD_FAILURE() << c.what << ": no error";
    } catch (const VexloError& error) {
      EXPECT_THAT(error.message().toStdString(), HasSubstr("zlib")) << c.what;
      EXPECT_THAT(error.message().toStdString(), HasSubstr(Target().toStdString())) << c.what;
    }
    EXPECT_FALSE(QFileInfo::exists(Target())) << c.what;
    EXPECT_EQ(RecordedVersion(folder_, "libfake.so.1"), "00000001") << c.what;
    // No half-written file is left behind under any name.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files, QDir::Name), QStringList({"QoStoreFile.ini"})) << c.what;
  }
}

// A plain file named blocker stands where the target's folder would have to be made, so the file
// cannot be created. SaveToFile throws, and no record appears either beside the target or in the
// home folder above it.
TEST_F(StoreFileOnDiskTest, AFileThatCannotBeCreatedLeavesTheRecordAlone) {
  UseOriginal("data");
  WriteFileBytes(Path("blocker"), "a file where a folder is needed");
  const QString target = Path("blocker/libfake.so.1");
  EXPECT_THROW(storeFile_.SaveToFile(target), VexloError);
  EXPECT_FALSE(QFileInfo::exists(Path("blocker/QoStoreFile.ini")));
  EXPECT_FALSE(QFileInfo::exists(Path(kVersionRecordName)));
}

}  // namespace
