#pragma once
// The picture chooser of the photo frame and the picture watermark.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Runs the chooser modally over `owner`; the chosen file, or nothing when the user cancels.
std::optional<QString> ChoosePictureFile(QWidget* owner);

// Tests answer in the user's place; an empty chooser brings the real dialog back.
using PictureChooser = std::function<std::optional<QString>(QWidget* owner)>;
void SetPictureChooser(PictureChooser chooser);
