/*
 * Keeps a registry of live pause flags under one mutex. Each flag adds its address when
 * constructed and removes it when destroyed. Lookups by number go through the same registry, so
 * only a registered address is ever turned back into a flag.
 */
#include "platform/wave_in_pause_flag.h"

#include <mutex>
#include <set>

namespace {

// The mutex and set are function-local statics, so they exist before any flag is made during
// static initialisation.
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<int64_t>& LiveFlags() {
  static std::set<int64_t> flags;
  return flags;
}

}  // namespace

WaveInPauseFlag::WaveInPauseFlag() {
  std::lock_guard lock(RegistryMutex());
  LiveFlags().insert(Address());
}

WaveInPauseFlag::~WaveInPauseFlag() {
  std::lock_guard lock(RegistryMutex());
  LiveFlags().erase(Address());
}

bool IsLiveWaveInPauseFlag(int64_t address) {
  std::lock_guard lock(RegistryMutex());
  return LiveFlags().count(address) != 0;
}

std::optional<bool> WaveInPausedAt(int64_t address) {
  // The lock keeps the flag alive while it is read.
  std::lock_guard lock(RegistryMutex());
  // A number that is not in the set is never cast or read. The destructor needs the same lock, so
  // a flag found here cannot finish its destruction mid-read.
  if (LiveFlags().count(address) == 0) return std::nullopt;
  return reinterpret_cast<const WaveInPauseFlag*>(static_cast<intptr_t>(address))->Paused();
}
