#pragma once
// The words the camera settings dialog shows: Chinese names for the common controls and for the
// entries of their menus, the driver's own name for anything else.

#include "platform/camera_controls.h"

#include <QString>

QString CameraControlLabel(const CameraControl& control);
QString CameraChoiceLabel(const CameraControl& control, const CameraControlChoice& choice);

// The one line shown for a camera that offers nothing to set.
QString NoCameraSettingsText();
// The camera did not take a value (errno `error`), or cannot be reached any more.
QString CameraValueRefusedText(const QString& controlLabel, int error);
QString CameraSettingsUnreachableText();
