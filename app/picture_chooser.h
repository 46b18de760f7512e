#pragma once
// The picture chooser of the photo frame and the picture watermark.

#include <QString>

#include <optional>

class QWidget;

// Runs the chooser modally over `owner`; the chosen file, or nothing when the user cancels.
std::optional<QString> ChoosePictureFile(QWidget* owner);
