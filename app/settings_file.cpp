/*
 * Resolves the folder that holds Vexlo.ini, preferring the window services' folder over the
 * program's own.
 */
#include "app/settings_file.h"

#include "app/window_services.h"
#include "util/file_helpers.h"

QString SettingsFolder() {
  const QString& chosen = WindowServicesInUse().SettingsFolder;
  if (chosen.isEmpty()) return AppFolder();
  // Ensures a trailing slash, so "/tmp/x" yields "/tmp/x/Vexlo.ini".
  return chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/');
}

QString SettingsFilePath() { return SettingsFolder() + QStringLiteral("Vexlo.ini"); }
