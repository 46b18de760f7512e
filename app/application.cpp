#include "app/application.h"

#include "app/message_box.h"
#include "app/window_fonts.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setFont(UiFont());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowErrorBox(activeWindow(), error);
  }
  return false;
}
