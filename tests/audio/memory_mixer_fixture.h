#pragma once
// A sound card as the mixer path expects one: master, wave output and microphone on the
// speakers; a wave-in selector and capture lines for the microphone, stereo mix and mono mix;
// a boost switch on the microphone. Every control ID is kept for the assertions.

#include <memory>
#include <string>
#include <vector>

#include "platform/sim/memory_mixer.h"

struct SoundCardOptions {
  std::vector<std::string> SelectorItems{"Microphone", "Stereo Mix", "Mono Mix", "Line In"};
  std::vector<std::string> CaptureLines{"Microphone", "Stereo Mix", "Mono Mix"};
  std::vector<std::string> BoostNames{"Microphone Boost"};
  int UnopenableMixersBefore = 0;  // devices ahead of the card that fail to open
};

struct MemorySoundCard {
  explicit MemorySoundCard(const SoundCardOptions& options = {});

  std::shared_ptr<MemoryMixerSystem> Mixers = std::make_shared<MemoryMixerSystem>();
  int Device = -1;
  uint32_t MasterVolume = 0, MasterMute = 0;
  uint32_t WaveVolume = 0, WaveMute = 0;
  uint32_t MicPlaybackVolume = 0, MicPlaybackMute = 0;
  uint32_t Selector = 0;
  std::vector<uint32_t> CaptureVolumes;  // one per capture line, in order
  std::vector<uint32_t> Boosts;          // one per boost name, on the microphone line

  uint32_t Value(uint32_t control) const { return Mixers->Values(Device, control).front(); }
  void Set(uint32_t control, uint32_t value) { Mixers->SetValues(Device, control, {value}); }
};
