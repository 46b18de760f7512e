#include "platform/audio_system_version.h"

#include <atomic>

#include "platform/linux/alsa_mixer.h"
#include "platform/linux/pulse_connection.h"

namespace {

constexpr int kNoOverride = -1000;
std::atomic<int> versionOverride{kNoOverride};

}  // namespace

int AudioSystemVersion() {
  const int fixed = versionOverride.load();
  if (fixed != kNoOverride) return fixed;
  if (PulseServerAnswers()) return 6;
  if (AlsaCardCount() > 0) return 5;
  return -1;
}

void SetAudioSystemVersionOverride(std::optional<int> version) {
  versionOverride.store(version.value_or(kNoOverride));
}
