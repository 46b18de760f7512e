#include "platform/audio_system_version.h"

#include "platform/linux/alsa_mixer.h"
#include "platform/linux/pulse_connection.h"

// PulseAudio is asked first, so a machine with both reports 6.
int MachineAudioSystemVersion() {
  if (PulseServerAnswers()) return 6;
  if (AlsaCardCount() > 0) return 5;
  return -1;
}
