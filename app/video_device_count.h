#pragma once
// How many video input devices the machine offers (test camera included when switched on), and
// what to tell the user when there is none.

#include <QString>

int CountVideoInputDevices();

// "没有安装摄像头!" when no camera is there at all; when video nodes exist that cannot be opened,
// a message naming each node and the reason, and for a refused permission the way to get it; when
// the desktop's camera portal refused its cameras, the portal and what to allow there.
QString NoCameraMessage();
