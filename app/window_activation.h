#pragma once
// Bringing the main window forward when a later start of the program asks for it.

#include <QString>

class QWidget;

// Shows `window` un-minimised, on top and active. Under Wayland the compositor lets a window come
// forward only with the activation token of the start that asked (empty when it had none).
void BringWindowForward(QWidget* window, const QString& activationToken);
