/*
 * Builds an in-memory sound card with MixerModelBuilder, registers it in Mixers and keeps each
 * control ID that AddControl returns. The speakers destination holds master, wave and microphone
 * volume and mute, plus one on/off switch per boost name on the microphone line. The wave-in
 * destination holds a selector whose items come from the options, and one analog source with a
 * volume control per capture line.
 */
#include "memory_mixer_fixture.h"

MemorySoundCard::MemorySoundCard(const SoundCardOptions& options) {
  MixerModelBuilder card;
  const uint32_t speakers = card.AddDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Master Volume");
  const uint32_t master = card.DestinationLineID(speakers);
  MasterVolume = card.AddControl(master, MIXERCONTROL_CONTROLTYPE_VOLUME, "Master Volume");
  MasterMute = card.AddControl(master, MIXERCONTROL_CONTROLTYPE_MUTE, "Master Mute");
  const uint32_t wave = card.AddSource(speakers, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave");
  WaveVolume = card.AddControl(wave, MIXERCONTROL_CONTROLTYPE_VOLUME, "Wave Volume");
  WaveMute = card.AddControl(wave, MIXERCONTROL_CONTROLTYPE_MUTE, "Wave Mute");
  const uint32_t mic = card.AddSource(speakers, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone");
  MicPlaybackVolume = card.AddControl(mic, MIXERCONTROL_CONTROLTYPE_VOLUME, "Microphone Volume");
  MicPlaybackMute = card.AddControl(mic, MIXERCONTROL_CONTROLTYPE_MUTE, "Microphone Mute");
  for (const std::string& name : options.BoostNames) {
    Boosts.push_back(card.AddControl(mic, MIXERCONTROL_CONTROLTYPE_ONOFF, name));
  }

  const uint32_t waveIn = card.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control");
  Selector = card.AddControl(card.DestinationLineID(waveIn), MIXERCONTROL_CONTROLTYPE_MUX, "Recording Source",
                             options.SelectorItems);
  for (const std::string& name : options.CaptureLines) {
    const uint32_t line = card.AddSource(waveIn, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, name);
    CaptureVolumes.push_back(card.AddControl(line, MIXERCONTROL_CONTROLTYPE_VOLUME, name + " Volume"));
  }
  // Each failing device comes from the same builder as the card, so only the open failure sets
  // them apart; with two of them Device is 2.
  for (int i = 0; i < options.UnopenableMixersBefore; ++i) Mixers->FailOpen(Mixers->AddDevice(card.Build()));
  Device = Mixers->AddDevice(card.Build());
}
