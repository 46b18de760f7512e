/*
 * Returns the V4L2 system every caller uses: the one installed with SetV4l2System, else the real
 * system calls.
 */
#include "platform/v4l2_system.h"

#include "platform/linux/v4l2_system_calls.h"

#include <atomic>

namespace {
std::atomic<IV4l2System*> installedSystem{nullptr};
}

IV4l2System& CurrentV4l2System() {
  static V4l2SystemCalls systemCalls;
  IV4l2System* installed = installedSystem.load();
  return installed ? *installed : systemCalls;
}

// Storing null goes back to the real calls.
void SetV4l2System(IV4l2System* system) { installedSystem.store(system); }
