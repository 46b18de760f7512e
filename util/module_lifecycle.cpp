#include "util/module_lifecycle.h"

#include "platform/platform_services.h"
#include "util/file_helpers.h"

#include <cstdlib>
#include <ctime>
#include <exception>

namespace {

// Computed at start-up so that shut-down removes exactly that folder.
QString& TempFolderPath() {
  static QString path;
  return path;
}

}  // namespace

QString FormatDateTime(const QDateTime& moment) {
  return moment.toString(QStringLiteral("%1 %2").arg(kDateFormat, kTimeFormat));
}

void StartFileHelpersModule() {
  std::srand(unsigned(std::time(nullptr)));
  TempFolderPath() = GetTempFolder(false, QString());
}

void ShutdownFileHelpersModule() {
  try {
    AllowScreenSaver(true);
    Platform().ScreenSaver().WaitUntilApplied();
    if (!TempFolderPath().isEmpty()) DeleteFolder(TempFolderPath(), false, false);
  } catch (const std::exception&) {
    // Nothing at exit is worth a crash.
  }
}
