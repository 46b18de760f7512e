#include "app/application.h"

#include "app/message_box.h"
#include "app/window_fonts.h"
#include "util/errors.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setFont(UiFont());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const VexloError& error) {
    ShowMessageBox(activeWindow(), error.message(), QStringLiteral("Quillon"));
  } catch (const std::exception& error) {
    ShowMessageBox(activeWindow(), QString::fromUtf8(error.what()), QStringLiteral("Quillon"));
  }
  return false;
}
