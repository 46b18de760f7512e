/*
 * Keeps one registry per process of the engine's own input and output formats, input redirects and
 * camera locators, all under one mutex. Registration keeps the first entry for a name. Lookups
 * return pointers into deques, which stay valid because entries are never removed. The registry
 * also allocates and frees the contexts these formats run on, since libavformat does not own their
 * private records.
 */
#include "encoder/format_registry.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace {

// Deques keep the addresses handed out by the Find functions valid as formats are added.
struct Registry {
  std::mutex mutex;
  std::deque<EngineInputFormat> inputs;
  std::deque<EngineOutputFormat> outputs;
  std::map<std::string, EngineInputRedirect> redirects;
  std::map<std::string, EngineCameraLocator> cameraLocators;
};

Registry& TheRegistry() {
  // Never destroyed: tasks may still end while the process runs its exit handlers.
  static Registry& registry = *new Registry;
  return registry;
}

template <typename Format>
bool AddOnce(std::deque<Format>& formats, const Format& format) {
  // A linear scan by name. A format whose name is already registered leaves the deque unchanged
  // and makes the call return false.
  const bool known = std::any_of(formats.begin(), formats.end(),
                                 [&](const Format& f) { return f.name == format.name; });
  if (!known) formats.push_back(format);
  return !known;
}

template <typename Format>
const Format* FindByName(const std::deque<Format>& formats, const std::string& name) {
  auto it = std::find_if(formats.begin(), formats.end(),
                         [&](const Format& f) { return f.name == name; });
  // The pointer stays valid after the lock is released, because push_back on a deque never moves
  // existing elements and nothing is erased.
  return it == formats.end() ? nullptr : &*it;
}

}  // namespace

AVFormatContext* NewEngineFormatContext(int privDataSize, const AVClass* privClass, const std::string& url) {
  AVFormatContext* context = avformat_alloc_context();
  context->url = av_strdup(url.c_str());
  // With privDataSize 0 no private record is made, and the class is ignored.
  if (privDataSize > 0) {
    context->priv_data = av_mallocz(privDataSize);
    if (privClass) {
      *static_cast<const AVClass**>(context->priv_data) = privClass;
      av_opt_set_defaults(context->priv_data);
    }
  }
  return context;
}

// No libavformat format owns the context, so its private record is ours to free.
void FreeEngineFormatContext(AVFormatContext** context, const AVClass* privClass) {
  if (!*context) return;
  // av_opt_free releases option values the record owns, such as strings. av_freep then frees the
  // record and nulls priv_data, leaving avformat_free_context nothing to free there.
  if (privClass && (*context)->priv_data) av_opt_free((*context)->priv_data);
  av_freep(&(*context)->priv_data);
  avformat_free_context(*context);
  *context = nullptr;
}

bool RegisterEngineInputFormat(const EngineInputFormat& format) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return AddOnce(registry.inputs, format);
}

bool RegisterEngineOutputFormat(const EngineOutputFormat& format) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return AddOnce(registry.outputs, format);
}

bool RegisterEngineInputRedirect(const std::string& name, EngineInputRedirect redirect) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // emplace leaves an existing entry untouched, and .second is false for a duplicate name.
  return registry.redirects.emplace(name, redirect).second;
}

EngineInputRedirect FindEngineInputRedirect(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto it = registry.redirects.find(name);
  return it == registry.redirects.end() ? nullptr : it->second;
}

bool RegisterEngineCameraLocator(const std::string& formatName, EngineCameraLocator locator) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.cameraLocators.emplace(formatName, locator).second;
}

std::optional<EngineCameraLocator> FindEngineCameraLocator(const std::string& formatName) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto it = registry.cameraLocators.find(formatName);
  if (it == registry.cameraLocators.end()) return std::nullopt;
  // The locator is returned by value, so the caller holds no reference into the map once the lock
  // is released.
  return it->second;
}

const EngineInputFormat* FindEngineInputFormat(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return FindByName(registry.inputs, name);
}

const EngineOutputFormat* FindEngineOutputFormat(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return FindByName(registry.outputs, name);
}

std::vector<std::string> EngineOutputFormatNames() {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::vector<std::string> names;
  // Names come back in registration order, because the deque only grows at its end.
  for (const auto& format : registry.outputs) names.push_back(format.name);
  return names;
}
