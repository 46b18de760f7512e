#pragma once
// Audio endpoints served by a PulseAudio-compatible server. Render endpoints are the sinks,
// capture endpoints the sources (a sink's monitor is the stereo mix "Stereo Mix (<sink>)"),
// active ones only, in the server's order; the server's default sink and source are marked.
// Friendly names read "<port> (<device>)", or the
// device description alone when there is no port. Volumes count percent as PulseAudio does
// (PA_VOLUME_NORM is 100 %). Nothing is kept between calls.

#include "platform/endpoints.h"

class PulseEndpointSystem : public EndpointSystem {
 public:
  std::optional<std::vector<AudioEndpoint>> ActiveEndpoints(EDataFlow flow) override;
  std::optional<float> GetMasterVolumeLevelScalar(const std::string& id) override;
  std::optional<float> GetMasterVolumeLevel(const std::string& id) override;
  bool SetMasterVolumeLevelScalar(const std::string& id, float level) override;
  bool SetMasterVolumeLevel(const std::string& id, float levelDb) override;
  bool SetMute(const std::string& id, bool mute) override;
  std::optional<bool> GetMute(const std::string& id) override;
  std::optional<std::vector<double>> GetChannelVolumes(const std::string& id) override;
  bool SetChannelVolumes(const std::string& id, const std::vector<double>& scalars) override;
  std::shared_ptr<TopologyPart> ConnectedPart(const std::string& id) override;
  // Primary: the default source by name. Fallback: by index, and the recordings already
  // running are moved onto it.
  bool SetDefaultCaptureEndpoint(const std::string& id, DefaultEndpointForm form) override;
  std::optional<std::string> DefaultCaptureEndpoint() override;
};
