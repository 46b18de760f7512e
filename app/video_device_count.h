#pragma once
// How many video input devices the machine offers (test camera included when switched on).

int CountVideoInputDevices();
