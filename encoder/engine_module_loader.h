#pragma once
// Finds the engine module of this process: already linked in (tests), or loaded at run time
// after the FFmpeg libraries of a folder.

#include <string>

struct VexloEngineModule;

// The module when it is present in the process, else null.
const VexloEngineModule* LoadedEngineModule();

// Loads the seven FFmpeg libraries from `folder` (when not empty) and then the module.
// Returns the module, or null with the reason in `error`.
const VexloEngineModule* LoadEngineModule(const std::string& folder, std::string* error);
