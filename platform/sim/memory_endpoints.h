#pragma once
// An in-memory endpoint system for tests and the demo: endpoints with names, volumes and mutes,
// topology trees of named parts, a default capture endpoint, and failures to switch on.

#include <memory>
#include <string>
#include <vector>

#include "platform/endpoints.h"

class MemoryTopologyPart : public TopologyPart {
 public:
  explicit MemoryTopologyPart(std::string name) : PartName(std::move(name)) {}

  // Adds a part one step further from the endpoint (on either side) and answers it.
  std::shared_ptr<MemoryTopologyPart> Add(std::string name);

  std::string PartName;
  bool NameFails = false;
  std::vector<std::shared_ptr<MemoryTopologyPart>> Next;

  bool VolumeLevel = false;  // offers a volume level
  float MinimumDb = 0, MaximumDb = 0, StepDb = 0;
  float LevelDb = 0;
  int LevelWrites = 0;
  bool RangeFails = false;
  bool SetLevelFails = false;

  bool MuteSwitch = false;  // offers a mute
  bool Muted = true;

  std::optional<std::string> Name() const override;
  std::optional<std::vector<std::shared_ptr<TopologyPart>>> PartsOutgoing() const override;
  std::optional<std::vector<std::shared_ptr<TopologyPart>>> PartsIncoming() const override;
  bool HasVolumeLevel() const override { return VolumeLevel; }
  bool GetLevelRange(unsigned channel, float& minimumDb, float& maximumDb, float& stepDb) const override;
  bool SetLevel(unsigned channel, float levelDb) override;
  bool SetLevelUniform(float levelDb) override;
  bool HasMute() const override { return MuteSwitch; }
  bool SetMute(bool mute) override;
};

struct MemoryEndpoint {
  std::string Id;
  std::string FriendlyName;
  EDataFlow Flow = eRender;
  bool Active = true;
  float Scalar = 1.0f;  // master volume, 0..1
  bool Muted = false;
  std::string MonitorOf;  // the Id of the render endpoint this one records
  std::shared_ptr<MemoryTopologyPart> Connected;  // topology behind the first connector
};

class MemoryEndpointSystem : public EndpointSystem {
 public:
  MemoryEndpoint& Add(EDataFlow flow, std::string friendlyName);
  MemoryEndpoint* Find(const std::string& friendlyName);

  std::vector<MemoryEndpoint> Endpoints;
  std::string DefaultCapture;  // the Id of the default capture endpoint
  std::string DefaultRender;   // the Id of the default render endpoint; empty: none marked
  bool ListingFails = false;
  bool PrimaryFormWorks = true;
  bool FallbackFormWorks = true;
  std::vector<DefaultEndpointForm> FormsTried;

  std::optional<std::vector<AudioEndpoint>> ActiveEndpoints(EDataFlow flow) override;
  std::optional<float> GetMasterVolumeLevelScalar(const std::string& id) override;
  std::optional<float> GetMasterVolumeLevel(const std::string& id) override;
  bool SetMasterVolumeLevelScalar(const std::string& id, float level) override;
  bool SetMasterVolumeLevel(const std::string& id, float levelDb) override;
  bool SetMute(const std::string& id, bool mute) override;
  std::optional<bool> GetMute(const std::string& id) override;
  // One channel: the master volume.
  std::optional<std::vector<double>> GetChannelVolumes(const std::string& id) override;
  bool SetChannelVolumes(const std::string& id, const std::vector<double>& scalars) override;
  std::shared_ptr<TopologyPart> ConnectedPart(const std::string& id) override;
  bool SetDefaultCaptureEndpoint(const std::string& id, DefaultEndpointForm form) override;
  std::optional<std::string> DefaultCaptureEndpoint() override;

 private:
  MemoryEndpoint* ById(const std::string& id);
};
