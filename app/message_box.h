#pragma once
// The program's message boxes: owned by a window, one OK button. A test answers them through
// its window services (window_services.h) so that nothing waits for a click.

#include <QString>

#include <exception>

class QWidget;

struct MessageBoxRequest {
  QWidget* owner = nullptr;
  QString text;   // as the caller wrote it ("\r\n" and "\r" included)
  QString title;
  bool topmost = false;  // kept above every other window
};

// Shows `text` with the title "提示" unless another is given, and returns once it is closed.
void ShowMessageBox(QWidget* owner, const QString& text, const QString& title = QStringLiteral("提示"),
                    bool topmost = false);

// The report of an error that ended a handler: its text, titled with the program's name.
void ShowErrorBox(QWidget* owner, const std::exception& error);

// Runs a handler's work and reports an error that ends it, so that no error travels on through
// Qt's own code (which is not built to pass exceptions).
template <typename Work>
void ReportingErrors(QWidget* owner, Work&& work) {
  try {
    work();
  } catch (const std::exception& error) {
    ShowErrorBox(owner, error);
  }
}
