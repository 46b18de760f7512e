#include "platform/mixer.h"

#include <mutex>

#include "platform/linux/alsa_mixer.h"

namespace {

std::mutex systemMixersMutex;
std::shared_ptr<MixerSystem> systemMixers;

}  // namespace

std::shared_ptr<MixerSystem> SystemMixers() {
  std::lock_guard lock(systemMixersMutex);
  if (!systemMixers) systemMixers = std::make_shared<AlsaMixerSystem>();
  return systemMixers;
}

void SetSystemMixers(std::shared_ptr<MixerSystem> mixers) {
  std::lock_guard lock(systemMixersMutex);
  systemMixers = std::move(mixers);
}

std::string MixerName(const std::string& name) {
  const std::size_t limit = MIXER_LONG_NAME_CHARS - 1;  // room for the terminator
  if (name.size() <= limit) return name;
  std::size_t cut = limit;
  // Step back over UTF-8 continuation bytes so a character is never split.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}
