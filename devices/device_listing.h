#pragma once
// Names of the installed capture devices, as the camera input by name and the microphone search
// expect them.

#include <QStringList>

// Category numbers of ListDeviceNames.
constexpr int VideoInputDeviceCategory = 0;
constexpr int AudioInputDeviceCategory = 1;

// Appends one line per device of the category: the friendly name, or with `withPrefix`
// "video=<name>" / "audio=<name>". Video devices come in /dev/video order, audio devices in
// wave-in order, so a line's position is the device number. Returns false, leaving the list as
// it was, when the category has no device or is not one of the two above. The list is not
// cleared first.
bool ListDeviceNames(QStringList& list, int category, bool withPrefix);
