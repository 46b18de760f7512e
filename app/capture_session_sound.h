#pragma once
// Before a recording: the sound card is set to record the source chosen in "音源控制"; after
// it, the card is put back. What is changed is journalled beside the settings file first, so a
// program that ends without putting it back does so at its next start.

#include "audio/saved_levels.h"

// Saves the playback levels into `levels` and the journal, then selects the source for the
// choice (0 "不关心" and 4 "不录制声音" leave the card alone). A failing step ends the
// selection and the recording goes on with the sound card as it then is.
void SelectSessionSoundSource(int soundChoice, SavedLevels& levels);
// Puts back what the selection changed.
void RestoreSessionSoundSource(const SavedLevels& levels);
// At start-up: what an earlier run left changed is put back.
void RestoreSoundLeftByEarlierRun();
