#pragma once
// The program's message boxes: owned by a window, one OK button. Tests replace the box with a
// handler of their own so that nothing waits for a click.

#include <QString>

#include <functional>

class QWidget;

struct MessageBoxRequest {
  QWidget* owner = nullptr;
  QString text;   // as the caller wrote it ("\r\n" and "\r" included)
  QString title;
  bool topmost = false;  // kept above every other window
};

using MessageBoxHandler = std::function<void(const MessageBoxRequest&)>;

// Shows `text` with the title "提示" unless another is given, and returns once it is closed.
void ShowMessageBox(QWidget* owner, const QString& text, const QString& title = QStringLiteral("提示"),
                    bool topmost = false);

// Replaces the real box for this process; an empty handler brings the real box back.
void SetMessageBoxHandler(MessageBoxHandler handler);
