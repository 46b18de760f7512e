#pragma once
// One running copy per user: an flock on "<name>.lock" in $XDG_RUNTIME_DIR (or
// /tmp/<name>-<uid>.lock when that is not usable). The kernel drops the lock when the process
// ends, however it ends.

#include <QString>

// False only when another running process holds the lock. True when this process now holds it
// for the rest of its life (asking again is harmless), and also when no lock file can be made at
// all, so that a broken runtime folder never keeps the program from starting.
bool AcquireSingleInstanceLock(const QString& name);

// A file of the running copy's: "<name><suffix>" in $XDG_RUNTIME_DIR, or
// /tmp/<name>-<uid><suffix> when that is not usable.
QString SingleInstanceFilePath(const QString& name, const QString& suffix);
