/*
 * Deploys the carried libraries at most once per process and has a loader bind to them. The free
 * LoadFFmpegLibraries wraps an encoder in TEncoderLibraryLoader and passes it to one process-wide
 * TLibraryDeployment, which runs Deploy and, on failure, runs it once more. Deploy picks the
 * folder and returns early once deployed or loaded. Otherwise it writes each stored file of a
 * temporary library form and then loads.
 */
#include "deploy/ffmpegdll.h"

#include "deploy/library_form.h"
#include "deploy/main_thread.h"
#include "deploy/qostorefile.h"
#include "encoder/ffencoder.h"
#include "util/errors.h"
#include "util/file_helpers.h"

#include <QStandardPaths>

#include <exception>
#include <memory>
#include <utility>

namespace {

// Holds only a reference to the encoder, so it must not outlive the call that creates it.
class TEncoderLibraryLoader : public ILibraryLoader {
 public:
  explicit TEncoderLibraryLoader(TFFEncoder& encoder) : encoder_(encoder) {}
  bool LibrariesLoaded() const override { return TFFEncoder::LibrariesLoaded(); }
  bool LoadLibraries(const QString& folder) override {
    return encoder_.LoadLibraries(folder.toStdString());
  }
  QString LastErrorText() const override { return QString::fromStdString(encoder_.LastErrorText()); }

 private:
  TFFEncoder& encoder_;
};

// The folder is made before any file is written, and loading starts only after every file is on
// the disk; with no loader, or with the libraries already loaded, nothing is loaded.
void WriteAndLoad(const Tf_ffmpegdll& form, ILibraryLoader* loader, const QString& folder) {
  if (!CheckFolderExists(folder, true))
    throw VexloError(QStringLiteral("文件夹创建失败!\r\n") + folder);
  ProcessMessagesOnMainThread();
  for (const TQoStoreFile* storeFile : form.StoreFiles()) WriteStoredFile(folder, *storeFile);
  if (loader && !loader->LibrariesLoaded() && !loader->LoadLibraries(folder))
    throw VexloError(QStringLiteral("ffmpeg初始化失败!\r\n") + loader->LastErrorText());
}

// A named folder as the deployment uses it: "\" read as "/", ending in "/".
QString AsFolder(const QString& folder) {
  const bool hasSeparator = folder.endsWith(u'/') || folder.endsWith(u'\\');
  // Appends "/" only when neither separator ends the name, so "a/b" and "a/b/" give the same
  // folder.
  return GetFileFolder(hasSeparator ? folder : folder + u'/');
}

TLibraryDeployment& ProcessDeployment() {
  // Built on first use from the embedded set, which must therefore be registered before the first
  // deployment.
  static TLibraryDeployment deployment(EmbeddedCarriedFiles());
  return deployment;
}

}  // namespace

TLibraryDeployment::TLibraryDeployment(TCarriedFileSet carried) : carried_(std::move(carried)) {}

void TLibraryDeployment::LoadFFmpegLibraries(ILibraryLoader* loader, const QString& folder,
                                             QString* usedFolder) {
  try {
    Deploy(loader, folder, usedFolder);
  } catch (const std::exception&) {
    // The second run skips whatever the first one wrote and recorded.
    Deploy(loader, folder, usedFolder);
  }
}

void TLibraryDeployment::Deploy(ILibraryLoader* loader, const QString& folder, QString* usedFolder) {
  ProcessMessagesOnMainThread();
  const QString target = folder.isEmpty() ? DefaultLibraryFolder() : AsFolder(folder);
  if (usedFolder) *usedFolder = target;
  if (deployed_ || (loader && loader->LibrariesLoaded())) return;

  // The form and its copy of the carried data go away before the window gets control again,
  // whether the run succeeded or not.
  auto form = std::make_unique<Tf_ffmpegdll>(carried_);
  std::exception_ptr failure;
  try {
    WriteAndLoad(*form, loader, target);
  } catch (...) {
    failure = std::current_exception();
  }
  // The failure is held so the form is freed and events are dispatched before it propagates;
  // deployed_ is set only when nothing was thrown.
  form.reset();
  ProcessMessagesOnMainThread();
  if (failure) std::rethrow_exception(failure);
  deployed_ = true;
}

QString DefaultLibraryFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/tarnsys/ffmpeg/");
}

void WriteStoredFile(const QString& folder, const TQoStoreFile& storeFile) {
  const QString path = folder + storeFile.DataFile();
  if (storeFile.NeedsWrite(path)) storeFile.SaveToFile(path);
}

void LoadFFmpegLibraries(TFFEncoder* encoder, const QString& folder, QString* usedFolder) {
  if (!encoder) {
    ProcessDeployment().LoadFFmpegLibraries(nullptr, folder, usedFolder);
    return;
  }
  TEncoderLibraryLoader loader(*encoder);
  ProcessDeployment().LoadFFmpegLibraries(&loader, folder, usedFolder);
}

bool LibrariesDeployed() { return ProcessDeployment().LibrariesDeployed(); }
