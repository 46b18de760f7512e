#pragma once
// Millisecond ticks of a session and the way elapsed time is shown.

#include <QString>

#include <cstdint>

// A monotonic millisecond counter that wraps at 32 bits.
uint32_t MillisecondTick();

// Whole seconds from `startTick` to `nowTick`, right across a wrap of the counter.
uint32_t ElapsedSeconds(uint32_t nowTick, uint32_t startTick);

// "1小时2分5秒" for 3725 seconds: hours, minutes and seconds without padding.
QString FormatElapsedTime(uint32_t seconds);
