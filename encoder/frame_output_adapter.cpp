#include "encoder/frame_output_adapter.h"

#include <mutex>
#include <unordered_set>

namespace {

// One registry per process: this library is shared by the program and the engine module.
struct LiveAdapters {
  std::mutex mutex;
  std::unordered_set<const TFrameOutputAdapter*> adapters;
};

LiveAdapters& Registry() {
  static LiveAdapters registry;
  return registry;
}

}  // namespace

TFrameOutputAdapter::TFrameOutputAdapter() {
  LiveAdapters& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.adapters.insert(this);
}

TFrameOutputAdapter::~TFrameOutputAdapter() {
  OnWriteHeader = nullptr;
  OnWriteFrame = nullptr;
  OnWriteClose = nullptr;
  LiveAdapters& registry = Registry();
  std::lock_guard lock(registry.mutex);
  registry.adapters.erase(this);
}

std::string TFrameOutputAdapter::IdentityText() const {
  return std::to_string(reinterpret_cast<std::intptr_t>(this));
}

TFrameOutputAdapter* FindLiveFrameOutputAdapter(std::intptr_t identity) {
  if (identity == 0) return nullptr;
  LiveAdapters& registry = Registry();
  std::lock_guard lock(registry.mutex);
  // Candidates are compared as numbers only; nothing is dereferenced before it is found alive.
  const auto lookup = [&](std::uintptr_t address) -> TFrameOutputAdapter* {
    for (const TFrameOutputAdapter* adapter : registry.adapters)
      if (reinterpret_cast<std::uintptr_t>(adapter) == address)
        return const_cast<TFrameOutputAdapter*>(adapter);
    return nullptr;
  };
  if (TFrameOutputAdapter* adapter = lookup(static_cast<std::uintptr_t>(identity))) return adapter;
  // A session that writes the address as a signed 32-bit number gives a negative text for an
  // address of 2 GB or more.
  if (identity < 0 && identity >= INT32_MIN)
    return lookup(static_cast<std::uint32_t>(static_cast<std::int32_t>(identity)));
  return nullptr;
}
