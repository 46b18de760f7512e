#pragma once
// The platform a test runs on: a simulated machine (platform/sim/simulated_platform.h) installed
// while this object lives and scripted through it. The machine's own services come back when it
// goes, so a test never has to know which service to put back.

#include "platform/platform_services.h"
#include "platform/sim/simulated_platform.h"

class ScopedSimulatedPlatform : public SimulatedPlatform {
 public:
  ScopedSimulatedPlatform() : installed_(*this) {}

 private:
  ScopedPlatformServices installed_;
};
