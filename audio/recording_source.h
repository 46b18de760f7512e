#pragma once
// The recording-source operations the main window calls around a recording: save the playback
// levels, make the sound card record the chosen source, put the levels back afterwards, and
// find the microphone's wave-in device. Each runs the endpoint path when the audio system
// version is above 5 (a PulseAudio-compatible server), else the mixer path (ALSA cards).
// None of them shows a message or throws; a step that fails leaves its setting as it was.
// All run on the window's thread.

#include "audio/saved_levels.h"

// Fills `levels` with what the selections may change; what cannot be read keeps its value.
void SaveRecordingLevels(SavedLevels& levels);
void SelectMicrophoneSource();             // "录麦克风"
void SelectPlaybackSource();               // "录当前播放声音"
void SelectMicrophoneAndPlaybackSource();  // "录麦克风和当前播放声音"
// Puts back what SaveRecordingLevels kept, by the path that kept it. False when nothing could
// be put back because the sound server is gone.
bool RestoreRecordingSource(const SavedLevels& levels);

// Position of the first audio input whose name holds "麦克风" or "microphone" (Latin letters
// without regard to case) in the audio device listing, which is the wave-in device number; -1
// when there is none or the listing cannot be read.
int FindMicrophoneIndex();
