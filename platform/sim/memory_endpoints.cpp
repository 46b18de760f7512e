/*
 * Implements the in-memory endpoint system and its topology parts. Endpoints live in a vector and
 * are found by Id or friendly name with linear scans, and each query or setter answers empty or
 * false when the Id is unknown. Volume is kept only as a 0..1 scalar; the decibel getters and
 * setters convert through 20·log10, so both views always agree. Switches such as ListingFails,
 * NameFails, RangeFails, SetLevelFails and the per-form flags make single calls fail on demand,
 * and FormsTried records every attempt to change the default capture endpoint.
 */
#include "platform/sim/memory_endpoints.h"

#include <cmath>

// Returns the new child so further parts can be chained from it; the parent keeps it in Next,
// which both direction queries answer.
std::shared_ptr<MemoryTopologyPart> MemoryTopologyPart::Add(std::string name) {
  Next.push_back(std::make_shared<MemoryTopologyPart>(std::move(name)));
  return Next.back();
}

std::optional<std::string> MemoryTopologyPart::Name() const {
  if (NameFails) return std::nullopt;
  return PartName;
}

// Never fails: the listing is Next copied into base-class pointers, empty for a leaf.
std::optional<std::vector<std::shared_ptr<TopologyPart>>> MemoryTopologyPart::PartsOutgoing() const {
  return std::vector<std::shared_ptr<TopologyPart>>(Next.begin(), Next.end());
}

// Incoming answers the same children as outgoing, so a tree built with Add can be walked from
// either side of the endpoint.
std::optional<std::vector<std::shared_ptr<TopologyPart>>> MemoryTopologyPart::PartsIncoming() const {
  return PartsOutgoing();
}

// The channel is ignored, so every channel reports the same range.
bool MemoryTopologyPart::GetLevelRange(unsigned, float& minimumDb, float& maximumDb, float& stepDb) const {
  if (!VolumeLevel || RangeFails) return false;
  minimumDb = MinimumDb;
  maximumDb = MaximumDb;
  stepDb = StepDb;
  return true;
}

// Every channel maps onto the one uniform level, so a per-channel write changes the whole part and
// counts as one write.
bool MemoryTopologyPart::SetLevel(unsigned, float levelDb) { return SetLevelUniform(levelDb); }

// LevelWrites counts only successful writes; a part without a volume level, or with SetLevelFails
// on, keeps its old LevelDb.
bool MemoryTopologyPart::SetLevelUniform(float levelDb) {
  if (!VolumeLevel || SetLevelFails) return false;
  LevelDb = levelDb;
  ++LevelWrites;
  return true;
}

// Without MuteSwitch the call fails and Muted keeps its value, which starts as true.
bool MemoryTopologyPart::SetMute(bool mute) {
  if (!MuteSwitch) return false;
  Muted = mute;
  return true;
}

// The Id comes from the count before the push: the first endpoint is memory:0, the second
// memory:1. The returned reference points into the vector, so a later Add that reallocates it
// invalidates the reference.
MemoryEndpoint& MemoryEndpointSystem::Add(EDataFlow flow, std::string friendlyName) {
  MemoryEndpoint endpoint;
  endpoint.Id = "memory:" + std::to_string(Endpoints.size());
  endpoint.FriendlyName = std::move(friendlyName);
  endpoint.Flow = flow;
  Endpoints.push_back(std::move(endpoint));
  return Endpoints.back();
}

// When several endpoints share a friendly name, the first one added wins.
MemoryEndpoint* MemoryEndpointSystem::Find(const std::string& friendlyName) {
  for (MemoryEndpoint& endpoint : Endpoints) {
    if (endpoint.FriendlyName == friendlyName) return &endpoint;
  }
  return nullptr;
}

MemoryEndpoint* MemoryEndpointSystem::ById(const std::string& id) {
  for (MemoryEndpoint& endpoint : Endpoints) {
    if (endpoint.Id == id) return &endpoint;
  }
  return nullptr;
}

// Endpoints of the other flow or marked inactive are skipped; the default flag compares each Id
// with DefaultRender or DefaultCapture, whichever matches the flow asked for.
std::optional<std::vector<AudioEndpoint>> MemoryEndpointSystem::ActiveEndpoints(EDataFlow flow) {
  if (ListingFails) return std::nullopt;
  std::vector<AudioEndpoint> active;
  for (const MemoryEndpoint& endpoint : Endpoints) {
    if (endpoint.Flow != flow || !endpoint.Active) continue;
    const std::string& defaultId = flow == eRender ? DefaultRender : DefaultCapture;
    active.push_back({endpoint.Id, endpoint.FriendlyName, endpoint.Id == defaultId, endpoint.MonitorOf});
  }
  return active;
}

std::optional<float> MemoryEndpointSystem::GetMasterVolumeLevelScalar(const std::string& id) {
  MemoryEndpoint* endpoint = ById(id);
  if (endpoint == nullptr) return std::nullopt;
  return endpoint->Scalar;
}

// Decibels derive from the scalar: 0.5 gives 20·log10(0.5) ≈ -6.02 dB and 1.0 gives 0 dB, while 0
// gives negative infinity.
std::optional<float> MemoryEndpointSystem::GetMasterVolumeLevel(const std::string& id) {
  MemoryEndpoint* endpoint = ById(id);
  if (endpoint == nullptr) return std::nullopt;
  return 20.0f * std::log10(endpoint->Scalar);
}

// Levels outside 0..1 are refused and leave the stored scalar unchanged.
bool MemoryEndpointSystem::SetMasterVolumeLevelScalar(const std::string& id, float level) {
  MemoryEndpoint* endpoint = ById(id);
  if (endpoint == nullptr || level < 0.0f || level > 1.0f) return false;
  endpoint->Scalar = level;
  return true;
}

// Converts with 10^(dB/20): -6.02 dB gives about 0.5, while +6 dB gives about 1.995, which the
// scalar setter refuses.
bool MemoryEndpointSystem::SetMasterVolumeLevel(const std::string& id, float levelDb) {
  return SetMasterVolumeLevelScalar(id, std::pow(10.0f, levelDb / 20.0f));
}

bool MemoryEndpointSystem::SetMute(const std::string& id, bool mute) {
  MemoryEndpoint* endpoint = ById(id);
  if (endpoint == nullptr) return false;
  endpoint->Muted = mute;
  return true;
}

std::shared_ptr<TopologyPart> MemoryEndpointSystem::ConnectedPart(const std::string& id) {
  MemoryEndpoint* endpoint = ById(id);
  return endpoint == nullptr ? nullptr : endpoint->Connected;
}

// The form is recorded first, so FormsTried lists failed attempts too. The chosen form's flag
// being off, an unknown Id, or a render endpoint each make the call fail and leave DefaultCapture
// unchanged.
bool MemoryEndpointSystem::SetDefaultCaptureEndpoint(const std::string& id, DefaultEndpointForm form) {
  FormsTried.push_back(form);
  const bool works = form == DefaultEndpointForm::Primary ? PrimaryFormWorks : FallbackFormWorks;
  MemoryEndpoint* endpoint = ById(id);
  if (!works || endpoint == nullptr || endpoint->Flow != eCapture) return false;
  DefaultCapture = id;
  return true;
}

std::optional<bool> MemoryEndpointSystem::GetMute(const std::string& id) {
  MemoryEndpoint* endpoint = ById(id);
  if (endpoint == nullptr) return std::nullopt;
  return endpoint->Muted;
}

// One channel holding the master scalar, widened to double.
std::optional<std::vector<double>> MemoryEndpointSystem::GetChannelVolumes(const std::string& id) {
  MemoryEndpoint* endpoint = ById(id);
  if (endpoint == nullptr) return std::nullopt;
  return std::vector<double>{endpoint->Scalar};
}

// Only a one-element vector is accepted, matching GetChannelVolumes; its value still goes through
// the scalar setter's 0..1 check.
bool MemoryEndpointSystem::SetChannelVolumes(const std::string& id, const std::vector<double>& scalars) {
  if (scalars.size() != 1) return false;
  return SetMasterVolumeLevelScalar(id, static_cast<float>(scalars.front()));
}

// Shares ListingFails with ActiveEndpoints, so one switch makes both listing queries fail.
std::optional<std::string> MemoryEndpointSystem::DefaultCaptureEndpoint() {
  if (ListingFails) return std::nullopt;
  return DefaultCapture;
}
