/*
 * Sets the interface font and Qt's Chinese translations for the whole application, with a
 * translator that skips one context and an event dispatch wrapper that turns a std::exception
 * escaping any handler into an error box.
 */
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

QString QtChineseTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                      int n) const {
  // An empty result from a translator means no translation, so font style names stay in Qt's
  // source text.
  if (qstrcmp(context, "QFontDatabase") == 0) return QString();
  return QTranslator::translate(context, sourceText, disambiguation, n);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowErrorBox(activeWindow(), error);
  }
  // Reached only after an exception: the event is reported as not handled.
  return false;
}
