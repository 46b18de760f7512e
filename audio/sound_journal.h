#pragma once
// The sound journal: a small file that holds what a recording changed on the sound server or
// card, written before the change and removed once it is put back. A program that ended
// without restoring finds it at the next start and restores from it.

#include <optional>
#include <string>

#include "audio/saved_levels.h"

// Replaces the journal at `path` in one step; false when it cannot be written.
bool WriteSoundJournal(const std::string& path, const SavedLevels& levels);
// nullopt when there is no journal or it cannot be read.
std::optional<SavedLevels> ReadSoundJournal(const std::string& path);
void RemoveSoundJournal(const std::string& path);

// Puts the levels back and removes the journal; a sound server that is gone leaves the journal
// for the next time. Used after a recording and at start-up.
void RestoreFromSoundJournal(const std::string& path, const SavedLevels& levels);
// At start-up: restores what a journal left behind by an earlier run holds, if there is one.
void RestoreSoundLeftInJournal(const std::string& path);
