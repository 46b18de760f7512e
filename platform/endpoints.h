#pragma once
// Audio endpoints in the shape of the endpoint API the audio path was designed around: active
// render and capture endpoints with friendly names, a master volume (as a 0..1 scalar or in dB)
// and mute per endpoint, the device topology behind an endpoint (parts with names, volume levels
// in dB and mutes), and the default recording endpoint.

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Our own values of the data-flow constants.
enum EDataFlow { eRender = 0, eCapture = 1 };

struct AudioEndpoint {
  std::string Id;            // stable within one server session
  std::string FriendlyName;  // "<port> (<device>)", or the device alone
  bool IsDefault = false;    // the system's default endpoint of its flow
  std::string MonitorOf;     // a capture endpoint that records a render endpoint: that one's Id
  std::string ServerName;    // the sound server's own name of it; empty where there is none
};

// One part of an endpoint's device topology. Failed calls answer nullopt or false.
class TopologyPart {
 public:
  virtual ~TopologyPart() = default;
  virtual std::optional<std::string> Name() const = 0;
  // The next parts away from the endpoint: outgoing on the capture side, incoming on the render side.
  virtual std::optional<std::vector<std::shared_ptr<TopologyPart>>> PartsOutgoing() const = 0;
  virtual std::optional<std::vector<std::shared_ptr<TopologyPart>>> PartsIncoming() const = 0;

  // A volume level in dB; only parts that have one answer true to HasVolumeLevel.
  virtual bool HasVolumeLevel() const = 0;
  virtual bool GetLevelRange(unsigned channel, float& minimumDb, float& maximumDb, float& stepDb) const = 0;
  virtual bool SetLevel(unsigned channel, float levelDb) = 0;
  virtual bool SetLevelUniform(float levelDb) = 0;

  // A mute switch; only parts that have one answer true to HasMute.
  virtual bool HasMute() const = 0;
  virtual bool SetMute(bool mute) = 0;
};

// The two ways a backend may make a capture endpoint the default; the second is tried when the
// first cannot be carried out.
enum class DefaultEndpointForm { Primary, Fallback };

class EndpointSystem {
 public:
  virtual ~EndpointSystem() = default;
  // Active endpoints of one flow in the system's own order; nullopt when they cannot be listed.
  virtual std::optional<std::vector<AudioEndpoint>> ActiveEndpoints(EDataFlow flow) = 0;

  virtual std::optional<float> GetMasterVolumeLevelScalar(const std::string& id) = 0;
  virtual std::optional<float> GetMasterVolumeLevel(const std::string& id) = 0;  // dB
  virtual bool SetMasterVolumeLevelScalar(const std::string& id, float level) = 0;
  virtual bool SetMasterVolumeLevel(const std::string& id, float levelDb) = 0;
  virtual bool SetMute(const std::string& id, bool mute) = 0;
  virtual std::optional<bool> GetMute(const std::string& id) = 0;
  // Every channel's volume as a 0..1 scalar, so a balance can be kept exactly.
  virtual std::optional<std::vector<double>> GetChannelVolumes(const std::string& id) = 0;
  virtual bool SetChannelVolumes(const std::string& id, const std::vector<double>& scalars) = 0;

  // The part on the far side of the endpoint's first connector; nullptr when there is no topology.
  virtual std::shared_ptr<TopologyPart> ConnectedPart(const std::string& id) = 0;

  // False when this form cannot be carried out here.
  virtual bool SetDefaultCaptureEndpoint(const std::string& id, DefaultEndpointForm form) = 0;
  // The Id of the default capture endpoint; nullopt when it cannot be read.
  virtual std::optional<std::string> DefaultCaptureEndpoint() = 0;
};
