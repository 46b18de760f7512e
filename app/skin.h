#pragma once
// The window's switchable skin: a style sheet theme applied to the window and its controls.

class QWidget;

void SetSkinActive(QWidget* window, bool active);
bool SkinActive(const QWidget* window);
