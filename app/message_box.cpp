/*
 * Shows the program's one-button message boxes, through the chooser a test installs in its window
 * services when there is one and otherwise as a real modal QMessageBox. ShowErrorBox routes an
 * error's text the same way.
 */
#include "app/message_box.h"

#include "app/window_services.h"
#include "util/errors.h"

#include <QMessageBox>

namespace {

// Texts carry Windows line ends ("\r\n", or a lone "\r"); a Qt label breaks only on "\n".
QString WithLineBreaks(QString text) {
  // The pair is replaced first so that "\r\n" becomes one break rather than two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

void ShowRealBox(const MessageBoxRequest& request) {
  QMessageBox box(QMessageBox::NoIcon, request.title, WithLineBreaks(request.text), QMessageBox::Ok,
                  request.owner);
  if (request.topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}

}  // namespace

void ShowMessageBox(QWidget* owner, const QString& text, const QString& title, bool topmost) {
  const MessageBoxRequest request{owner, text, title, topmost};
  const WindowServices& services = WindowServicesInUse();
  if (services.ShowMessageBox) {
    services.ShowMessageBox(request);
  } else {
    ShowRealBox(request);
  }
}

void ShowErrorBox(QWidget* owner, const std::exception& error) {
  // A VexloError gives its own message; any other exception gives its what() text, read as UTF-8.
  const auto* ours = dynamic_cast<const VexloError*>(&error);
  ShowMessageBox(owner, ours ? ours->message() : QString::fromUtf8(error.what()), QStringLiteral("Quillon"));
}
