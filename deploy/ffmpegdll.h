#pragma once
// Deployment of the FFmpeg libraries the program carries. At the first connect they are written
// into the library folder (skipping every file whose version record says it is current) and
// loaded from there by full path, followed by the engine module. Later calls return at once.

#include "deploy/carried_files.h"

#include <QString>

class TFFEncoder;
class TQoStoreFile;

// What the deployment needs of the component that loads the libraries.
class ILibraryLoader {
 public:
  virtual ~ILibraryLoader() = default;
  // Whether the libraries are loaded in this process.
  virtual bool LibrariesLoaded() const = 0;
  // Loads them from the folder; false with the reason in LastErrorText.
  virtual bool LoadLibraries(const QString& folder) = 0;
  virtual QString LastErrorText() const = 0;
};

// One deployment state over one carried set. The program has one for the whole process (see
// LoadFFmpegLibraries below); tests make their own.
class TLibraryDeployment {
 public:
  explicit TLibraryDeployment(TCarriedFileSet carried);

  // Writes the missing files into the folder (empty: DefaultLibraryFolder()) in the set's order,
  // then has the loader, when there is one, load the libraries from it. A failed run is run once
  // more; the second run's VexloError reaches the caller ("ffmpeg初始化失败!\r\n" + the loader's
  // reason when loading fails). usedFolder, when given, receives the folder.
  // Calls must not overlap; events are dispatched only when running on the main thread.
  void LoadFFmpegLibraries(ILibraryLoader* loader, const QString& folder, QString* usedFolder);

  // True once a deployment has succeeded; never cleared.
  bool LibrariesDeployed() const { return deployed_; }

 private:
  void Deploy(ILibraryLoader* loader, const QString& folder, QString* usedFolder);

  TCarriedFileSet carried_;
  bool deployed_ = false;
};

// $XDG_DATA_HOME/tarnsys/ffmpeg/ (default ~/.local/share/tarnsys/ffmpeg/).
QString DefaultLibraryFolder();

// Writes folder + DataFile when the file's version record asks for it.
void WriteStoredFile(const QString& folder, const TQoStoreFile& storeFile);

// The program's deployment of the libraries embedded in the executable, for the encoder (or
// none). Called at every connect; only the first successful call does any work.
void LoadFFmpegLibraries(TFFEncoder* encoder, const QString& folder = QString(),
                         QString* usedFolder = nullptr);
bool LibrariesDeployed();
