#pragma once
// Before a recording: the sound card is set to record the source chosen in "音源控制".

// Saves the playback levels, then selects the source for the choice (0 "不关心" and 4
// "不录制声音" leave the card alone). A failing step ends the selection and the recording goes
// on with the sound card as it then is.
void SelectSessionSoundSource(int soundChoice);
