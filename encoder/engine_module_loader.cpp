/*
 * Finds the engine module once per process and keeps it in one pointer that a mutex guards. Both
 * public functions first look for a module that is already resident, using RTLD_NOLOAD. Only
 * LoadEngineModule goes further: it loads the FFmpeg libraries from a folder when one is given,
 * then the module itself from the executable's folder or from this library's folder.
 * ModuleFromHandle accepts a module only when it exports the entry point and reports the expected
 * ABI number.
 */
#include "encoder/engine_module_loader.h"

#include "encoder/engine_module.h"
#include "ffmpeg_sonames.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

// Both public functions hold this lock for the whole lookup, so two threads cannot load the module
// at once. Once loadedModule is set it is kept for the life of the process.
std::mutex loaderMutex;
const VexloEngineModule* loadedModule = nullptr;

const VexloEngineModule* ModuleFromHandle(void* handle, std::string* error) {
  using EntryPoint = const VexloEngineModule* (*)();
  auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, kVexloEngineModuleSymbol));
  if (!entry) {
    if (error) *error = std::string("The engine module has no entry point: ") + dlerror();
    return nullptr;
  }
  const VexloEngineModule* module = entry();
  // A null table, or a table whose abiVersion differs from kVexloEngineModuleAbi, is rejected, so
  // the front never calls entries laid out differently.
  if (!module || module->abiVersion != kVexloEngineModuleAbi) {
    if (error) *error = "The engine module does not match this program";
    return nullptr;
  }
  return module;
}

// The module already in the process, linked in or loaded earlier.
const VexloEngineModule* FindResidentModule() {
  void* handle = dlopen(kVexloEngineModuleFile, RTLD_NOW | RTLD_NOLOAD);
  if (!handle) return nullptr;
  const VexloEngineModule* module = ModuleFromHandle(handle, nullptr);
  dlclose(handle);  // drops only the reference RTLD_NOLOAD added
  return module;
}

std::filesystem::path ExecutableFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : exe.parent_path();
}

std::filesystem::path ThisLibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ThisLibraryFolder), &info) == 0 || !info.dli_fname)
    return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

bool LoadFFmpegFrom(const std::filesystem::path& folder, std::string* error) {
  for (const char* file : kFFmpegLibraryFiles) {
    const std::string path = (folder / file).string();
    // Loaded for good: the module binds to these by SONAME and is never unloaded either.
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
      *error = "Cannot load " + path + ": " + dlerror();
      return false;
    }
  }
  return true;
}

const VexloEngineModule* OpenModule(std::string* error) {
  std::string reasons;
  // Folders are tried in order: the executable's folder, then the folder of the library holding
  // this code. An empty path, from a failed lookup, is skipped.
  for (const auto& folder : {ExecutableFolder(), ThisLibraryFolder()}) {
    if (folder.empty()) continue;
    const std::string path = (folder / kVexloEngineModuleFile).string();
    // The first folder whose file opens decides the result: if its entry-point or ABI check fails,
    // null is returned without trying the next folder.
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL))
      return ModuleFromHandle(handle, error);
    // Each failed folder's dlerror text is collected, one per line, so the error names every place
    // that was tried.
    reasons += std::string(reasons.empty() ? "" : "\n") + dlerror();
  }
  *error = "Cannot load the engine module " + std::string(kVexloEngineModuleFile) + ": " + reasons;
  return nullptr;
}

}  // namespace

const VexloEngineModule* LoadedEngineModule() {
  std::lock_guard lock(loaderMutex);
  if (!loadedModule) loadedModule = FindResidentModule();
  return loadedModule;
}

const VexloEngineModule* LoadEngineModule(const std::string& folder, std::string* error) {
  std::lock_guard lock(loaderMutex);
  if (!loadedModule) loadedModule = FindResidentModule();
  if (loadedModule) return loadedModule;
  // An empty folder skips the FFmpeg step and relies on libraries the module can already find.
  if (!folder.empty() && !LoadFFmpegFrom(folder, error)) return nullptr;
  loadedModule = OpenModule(error);
  return loadedModule;
}
