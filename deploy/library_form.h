#pragma once
// The library form: one stored-file component for each carried file, in the order the files are
// written. It holds the carried data in memory only while one deployment runs.

#include "deploy/carried_files.h"

#include <QObject>

#include <vector>

class TQoStoreFile;

class Tf_ffmpegdll : public QObject {
 public:
  explicit Tf_ffmpegdll(const TCarriedFileSet& files);

  // Named QoStoreFile1, QoStoreFile2, ... and owned by the form.
  const std::vector<TQoStoreFile*>& StoreFiles() const { return storeFiles_; }

 private:
  std::vector<TQoStoreFile*> storeFiles_;
};
