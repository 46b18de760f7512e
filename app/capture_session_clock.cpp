/*
 * Reads a steady clock as wrapping 32-bit milliseconds, turns two ticks into whole elapsed
 * seconds, and writes seconds as hours, minutes and seconds.
 */
#include "app/capture_session_clock.h"

#include <chrono>

uint32_t MillisecondTick() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

uint32_t ElapsedSeconds(uint32_t nowTick, uint32_t startTick) {
  // Unsigned subtraction survives a wrap: start 4294967000 and now 1000 give 1296 ms, so 1 second.
  return static_cast<uint32_t>(nowTick - startTick) / 1000;
}

QString FormatElapsedTime(uint32_t seconds) {
  return QStringLiteral("%1小时%2分%3秒").arg(seconds / 3600).arg(seconds % 3600 / 60).arg(seconds % 60);
}
