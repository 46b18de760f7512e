#pragma once
// Which audio path the recording-source operations take, as a version number: 6 when a
// PulseAudio-compatible server answers (the endpoint path), 5 when only ALSA sound cards are
// there (the mixer path), -1 when neither can be read.

// Asks this machine anew on each call.
int MachineAudioSystemVersion();
