/*
 * Platform returns the bundle installed by the innermost live ScopedPlatformServices, else the
 * machine's own; each scope swaps its bundle in atomically and restores the previous one when it
 * ends.
 */
#include "platform/platform_services.h"

#include <atomic>

#include "platform/linux/machine_platform.h"

namespace {

std::atomic<PlatformServices*> installed{nullptr};

}  // namespace

PlatformServices& Platform() {
  PlatformServices* services = installed.load();
  return services ? *services : MachinePlatform();
}

ScopedPlatformServices::ScopedPlatformServices(PlatformServices& services) : previous_(installed.exchange(&services)) {}

ScopedPlatformServices::~ScopedPlatformServices() { installed.store(previous_); }
