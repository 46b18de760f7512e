#pragma once
// A pause switch for a running sound capture. Its address, written as a decimal number, is what
// the capture's "pause_pointer" option takes; the capture honours only addresses of flags that
// are alive in this process, so a stray number can never be read as memory.

#include <atomic>
#include <cstdint>
#include <optional>

class WaveInPauseFlag {
 public:
  WaveInPauseFlag();
  ~WaveInPauseFlag();
  WaveInPauseFlag(const WaveInPauseFlag&) = delete;
  WaveInPauseFlag& operator=(const WaveInPauseFlag&) = delete;

  void SetPaused(bool paused) { value_.store(paused ? 1 : 0); }
  bool Paused() const { return value_.load() != 0; }
  // The number to give as "pause_pointer".
  int64_t Address() const { return static_cast<int64_t>(reinterpret_cast<intptr_t>(this)); }

 private:
  std::atomic<int32_t> value_{0};
};

// Whether `address` names a live flag.
bool IsLiveWaveInPauseFlag(int64_t address);
// The state of the flag at `address`; nullopt when no live flag has that address.
std::optional<bool> WaveInPausedAt(int64_t address);
