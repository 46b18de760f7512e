#pragma once
// TQoStoreFile carries one whole file inside the program, compressed, and writes it out on
// request. A version record "QoStoreFile.ini" beside the written files remembers which version
// of each file was written, so a file is written again whenever the carried one differs.
//
// Stored form of the data (little-endian): a 32-bit length of the original file, then the file
// as one zlib stream (header, deflate data, Adler-32).

#include <QByteArray>
#include <QObject>
#include <QString>

class QBuffer;
class QIODevice;

class TQoStoreFile : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString DataFile READ DataFile WRITE SetDataFile)
  Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
  Q_PROPERTY(QString SoftVer READ SoftVer WRITE SetSoftVer)

 public:
  explicit TQoStoreFile(QObject* owner = nullptr);

  // File name of the carried file without folder; also its section in the version record.
  QString DataFile() const { return dataFile_; }
  void SetDataFile(const QString& name) { dataFile_ = name; }
  // Another name for DataFile: both read and write the same value.
  QString FileName() const { return dataFile_; }
  void SetFileName(const QString& name) { dataFile_ = name; }
  // Version of the carried data, "00000000" for a new component.
  QString SoftVer() const { return softVer_; }
  void SetSoftVer(const QString& version) { softVer_ = version; }

  // The carried file in the stored form.
  const QByteArray& Data() const { return data_; }
  // Streaming in: Data is emptied, then receives every byte left in the stream.
  void ReadFileData(QIODevice& stream);
  // Streaming out: the buffer is rewound, sized to Data and filled with it.
  void WriteFileData(QBuffer& stream) const;

  // Whether the file at path must be (re)written: true unless the version record in its folder
  // names exactly SoftVer for this file. The file itself is not looked at.
  // Never fails: an unreadable record means "write".
  bool NeedsWrite(const QString& path) const;
  // Writes the carried file to path, replacing an existing one, then records its version.
  // Raises VexloError: "文件删除失败!" + path when the old file stays, the zlib error when the
  // data is damaged (the old file is gone then and the record is left alone), or a file error.
  void SaveToFile(const QString& path) const;

 private:
  QString dataFile_;
  QString softVer_;
  QByteArray data_;
};

// A version text as the record compares it: trimmed, cut to 8 characters, padded with leading
// zeros to 8 ("12" -> "00000012", "" -> "00000000").
QString PadVersion(const QString& version);

// Name of the version record in the folder of the written files.
inline constexpr char kVersionRecordName[] = "QoStoreFile.ini";
