#pragma once
// The files this program carries inside itself, as the build embedded them.

#include <QByteArray>
#include <QString>

#include <vector>

// One carried file: its name on the disk, the version of the carried data and the data in the
// stored form (see TQoStoreFile).
struct TCarriedFile {
  QString DataFile;
  QString SoftVer;
  QByteArray FileData;
};
using TCarriedFileSet = std::vector<TCarriedFile>;

// The set embedded in this executable, in the order its files are written; empty when the
// executable carries nothing.
const TCarriedFileSet& EmbeddedCarriedFiles();

// Called once at start-up by the object the build generates around the embedded data.
void RegisterEmbeddedCarriedFiles(TCarriedFileSet files);
