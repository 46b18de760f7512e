#include "app/window_services.h"

#include <atomic>

namespace {

std::atomic<const WindowServices*> installed{nullptr};

}  // namespace

const WindowServices& WindowServicesInUse() {
  // Never destroyed: exit handlers still show boxes and find the settings.
  static const WindowServices* const desktopsOwn = new WindowServices;
  const WindowServices* services = installed.load();
  return services ? *services : *desktopsOwn;
}

ScopedWindowServices::ScopedWindowServices(const WindowServices& services) : previous_(installed.exchange(&services)) {}

ScopedWindowServices::~ScopedWindowServices() { installed.store(previous_); }
