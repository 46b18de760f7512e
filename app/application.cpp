#include "app/application.h"

#include "app/message_box.h"
#include "app/window_fonts.h"

#include <QLibraryInfo>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setFont(UiFont());
  // The program speaks Chinese whatever the desktop's language, and so do Qt's own dialogs.
  if (qtChinese_.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    installTranslator(&qtChinese_);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowErrorBox(activeWindow(), error);
  }
  return false;
}
