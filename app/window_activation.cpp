#include "app/window_activation.h"

#include <QWidget>

void BringWindowForward(QWidget* window, const QString& activationToken) {
  // Qt's Wayland platform hands the token in this variable to the compositor with the next
  // activation request (and then forgets it); other platforms do not read it.
  if (!activationToken.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}
