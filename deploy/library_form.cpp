/*
 * Builds one TQoStoreFile child per carried file, in set order, each named and versioned from its
 * entry and filled by streaming the stored bytes through a read-only buffer.
 */
#include "deploy/library_form.h"

#include "deploy/qostorefile.h"

#include <QBuffer>

Tf_ffmpegdll::Tf_ffmpegdll(const TCarriedFileSet& files) {
  setObjectName(QStringLiteral("f_ffmpegdll"));
  for (const TCarriedFile& carried : files) {
    auto* storeFile = new TQoStoreFile(this);
    storeFile->setObjectName(QStringLiteral("QoStoreFile%1").arg(storeFiles_.size() + 1));
    storeFile->SetDataFile(carried.DataFile);
    storeFile->SetSoftVer(carried.SoftVer);
    QByteArray stored = carried.FileData;  // shares the bytes; QBuffer wants a mutable array
    QBuffer stream(&stored);
    stream.open(QIODevice::ReadOnly);
    storeFile->ReadFileData(stream);
    storeFiles_.push_back(storeFile);
  }
}
