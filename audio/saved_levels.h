#pragma once
// The playback levels saved before a recording and written back after it; -1 means nothing
// saved. On the mixer path both are line volumes (0..65535); on the endpoint path
// SavedMasterLevel is the speaker's volume in whole percent and SavedWaveLevel is unused.

extern int SavedMasterLevel;
extern int SavedWaveLevel;
