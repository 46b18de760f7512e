#include "platform/mixer.h"

std::string MixerName(const std::string& name) {
  const std::size_t limit = MIXER_LONG_NAME_CHARS - 1;  // room for the terminator
  if (name.size() <= limit) return name;
  std::size_t cut = limit;
  // Step back over UTF-8 continuation bytes so a character is never split.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}
