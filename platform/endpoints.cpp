#include "platform/endpoints.h"

#include <mutex>

#include "platform/linux/pulse_endpoints.h"

namespace {

std::mutex systemEndpointsMutex;
std::shared_ptr<EndpointSystem> systemEndpoints;

}  // namespace

std::shared_ptr<EndpointSystem> SystemEndpoints() {
  std::lock_guard lock(systemEndpointsMutex);
  if (!systemEndpoints) systemEndpoints = std::make_shared<PulseEndpointSystem>();
  return systemEndpoints;
}

void SetSystemEndpoints(std::shared_ptr<EndpointSystem> endpoints) {
  std::lock_guard lock(systemEndpointsMutex);
  systemEndpoints = std::move(endpoints);
}
