/*
 * Holds one process-wide endpoint system in a replaceable slot typed over the Pulse backend, and
 * forwards Get and Set to that slot.
 */
#include "platform/endpoints.h"

#include "platform/audio_system_backend.h"
#include "platform/linux/pulse_endpoints.h"

namespace {

ReplaceableAudioBackend<EndpointSystem, PulseEndpointSystem> systemEndpoints;

}  // namespace

std::shared_ptr<EndpointSystem> SystemEndpoints() { return systemEndpoints.Get(); }

void SetSystemEndpoints(std::shared_ptr<EndpointSystem> endpoints) { systemEndpoints.Set(std::move(endpoints)); }
