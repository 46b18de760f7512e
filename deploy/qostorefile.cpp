/*
 * Writes carried, compressed files to the disk and tracks their versions in an INI record beside
 * them. NeedsWrite compares the record entry under "<DataFile>/ver" with SoftVer after padding
 * both. SaveToFile deletes the old file, inflates the stored form into a QSaveFile and commits it,
 * and only then records the version. The stored form is a little-endian 32-bit length followed by
 * one zlib stream, which InflateStoredData checks against that length.
 */
#include "deploy/qostorefile.h"

#include "deploy/main_thread.h"
#include "util/errors.h"
#include "util/file_helpers.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kVersionLength = 8;
constexpr qsizetype kLengthFieldSize = 4;
constexpr size_t kInflateChunk = 1 << 20;

QString RecordPathFor(const QString& targetPath) {
  return GetFileFolder(targetPath) + QLatin1String(kVersionRecordName);
}

QString RecordKeyFor(const QString& dataFile) { return dataFile + QStringLiteral("/ver"); }

[[noreturn]] void RaiseCreateError(const QString& path, const QString& reason) {
  throw VexloError(QStringLiteral("文件创建失败!\r\n%1\r\n%2").arg(path, reason));
}

[[noreturn]] void RaiseZlibError(const QString& path, const QString& reason) {
  throw VexloError(QStringLiteral("文件解压失败!\r\n%1\r\nzlib: %2").arg(path, reason));
}

// Reads the first four bytes as little-endian, so bytes 10 00 00 00 give 16; the caller has
// already checked that four bytes are there.
uint32_t StoredLength(const QByteArray& stored) {
  uint32_t length = 0;
  for (int i = 0; i < kLengthFieldSize; ++i)
    length |= uint32_t(static_cast<unsigned char>(stored[i])) << (8 * i);
  return length;
}

// Inflates the stored form into `out` a chunk at a time. The result must be one complete zlib
// stream (its checksum verified) of exactly the recorded length.
void InflateStoredData(const QByteArray& stored, QIODevice& out, const QString& path) {
  if (stored.size() < kLengthFieldSize) RaiseZlibError(path, QString::fromLatin1(zError(Z_BUF_ERROR)));
  const uint64_t expected = StoredLength(stored);

  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) RaiseZlibError(path, QString::fromLatin1(zError(Z_MEM_ERROR)));
  // Releases zlib's state on every exit, including each throw below.
  struct InflateEnd {
    z_stream* s;
    ~InflateEnd() { inflateEnd(s); }
  } cleanup{&stream};

  const auto* input = reinterpret_cast<const Bytef*>(stored.constData()) + kLengthFieldSize;
  const uint64_t inputSize = uint64_t(stored.size() - kLengthFieldSize);
  uint64_t consumed = 0;
  uint64_t produced = 0;
  std::vector<Bytef> chunk(kInflateChunk);
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    if (stream.avail_in == 0) {
      const uint64_t left = inputSize - consumed;
      // The data ends before the stream does.
      if (left == 0) RaiseZlibError(path, QString::fromLatin1(zError(Z_BUF_ERROR)));
      stream.next_in = const_cast<Bytef*>(input + consumed);
      // avail_in is 32-bit, so input larger than UINT32_MAX is fed in slices; consumed counts what
      // was handed over, not what inflate has used.
      stream.avail_in = uInt(std::min<uint64_t>(left, UINT32_MAX));
      consumed += stream.avail_in;
    }
    stream.next_out = chunk.data();
    stream.avail_out = uInt(chunk.size());
    rc = inflate(&stream, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END)
      RaiseZlibError(path, QString::fromLatin1(stream.msg ? stream.msg : zError(rc)));
    const uint64_t got = chunk.size() - stream.avail_out;
    produced += got;
    // Checked per chunk, so oversized data stops before more of it is written, not only at the
    // end.
    if (produced > expected)
      RaiseZlibError(path, QStringLiteral("data longer than its recorded length %1").arg(expected));
    if (out.write(reinterpret_cast<const char*>(chunk.data()), qint64(got)) != qint64(got))
      RaiseCreateError(path, out.errorString());
  }
  // A stream that ends early, or a length field that overstates it, fails here after its bytes
  // went into the uncommitted file, which is then never committed.
  if (produced != expected)
    RaiseZlibError(path, QStringLiteral("data shorter than its recorded length %1").arg(expected));
}

}  // namespace

QString PadVersion(const QString& version) {
  // For example, " 123456789 " trims to "123456789" and is cut to "12345678", while "7" becomes
  // "00000007".
  return version.trimmed().left(kVersionLength).rightJustified(kVersionLength, QLatin1Char('0'));
}

TQoStoreFile::TQoStoreFile(QObject* owner) : QObject(owner), softVer_(QStringLiteral("00000000")) {}

void TQoStoreFile::ReadFileData(QIODevice& stream) {
  data_ = stream.readAll();
}

void TQoStoreFile::WriteFileData(QBuffer& stream) const {
  stream.seek(0);
  // Resizing to the data size drops any longer old content, which write alone would leave as a
  // tail.
  stream.buffer().resize(data_.size());
  stream.write(data_);
}

bool TQoStoreFile::NeedsWrite(const QString& path) const {
  const QString recordPath = RecordPathFor(path);
  // A missing record file, an unreadable record and a missing entry each count as needing a write.
  if (!QFileInfo(recordPath).isFile()) return true;
  const QSettings record(recordPath, QSettings::IniFormat);
  if (record.status() != QSettings::NoError) return true;
  const QString recorded = record.value(RecordKeyFor(dataFile_)).toString().trimmed();
  if (recorded.isEmpty()) return true;
  // Versions are digests of the carried files, which have no order: any other recorded version,
  // older or newer, means the file on the disk is not the one this program was built with.
  return PadVersion(recorded) != PadVersion(softVer_);
}

void TQoStoreFile::SaveToFile(const QString& path) const {
  const QString folder = GetFileFolder(path);
  if (!folder.isEmpty() && !CheckFolderExists(folder, true))
    RaiseCreateError(path, QStringLiteral("the folder cannot be created"));
  ProcessMessagesOnMainThread();

  if (!DeleteFileRetry(path, false, 3)) throw VexloError(QStringLiteral("文件删除失败!") + path);

  // The new file appears under its name only once it is complete.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) RaiseCreateError(path, file.errorString());
  // Empty data gives an empty file, with no length check.
  if (!data_.isEmpty()) InflateStoredData(data_, file, path);
  if (!file.commit()) RaiseCreateError(path, file.errorString());

  // The record is written only after the commit, so a failure above never marks the file as
  // current.
  const QString recordPath = RecordPathFor(path);
  {
    QSettings record(recordPath, QSettings::IniFormat);
    record.setValue(RecordKeyFor(dataFile_), PadVersion(softVer_));
    // sync forces the write now, so status reports a failed save before this returns.
    record.sync();
    if (record.status() != QSettings::NoError)
      RaiseCreateError(recordPath, QStringLiteral("the version record cannot be written"));
  }
  ProcessMessagesOnMainThread();
}
