/*
 * Defines two global levels, each -1 until something assigns it.
 */
#include "audio/saved_levels.h"

int SavedMasterLevel = -1;
int SavedWaveLevel = -1;
