#include "app/settings_file.h"

#include "util/file_helpers.h"

namespace {

QString& ChosenFolder() {
  static QString folder;
  return folder;
}

}  // namespace

QString SettingsFolder() { return ChosenFolder().isEmpty() ? AppFolder() : ChosenFolder(); }

void SetSettingsFolder(const QString& folder) {
  ChosenFolder() = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString SettingsFilePath() { return SettingsFolder() + QStringLiteral("Vexlo.ini"); }
