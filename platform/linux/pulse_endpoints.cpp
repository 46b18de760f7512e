/*
 * Presents PulseAudio sinks and sources as audio endpoints whose ids are "sink:" or "source:"
 * followed by the server's device name. Each public call opens its own short-lived
 * PulseConnection. It reads the server info (for the defaults), then the sinks, then, for capture,
 * the sources. It looks up the device by id and sends one request by the device's index. Volume
 * scalars map linearly onto PA_VOLUME_NORM, and volume writes keep each device's channel count.
 */
#include "platform/linux/pulse_endpoints.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/linux/pulse_connection.h"
#include "platform/linux/pulse_topology.h"

namespace {

// FindDevice treats an id with this prefix as a sink and every other id as a source.
constexpr char kSinkPrefix[] = "sink:";
constexpr char kSourcePrefix[] = "source:";

struct PulseDevice {
  bool IsSink = false;
  uint32_t Index = PA_INVALID_INDEX;
  std::string Name;
  std::string FriendlyName;
  pa_cvolume Volume{};
  bool Muted = false;
  int AlsaCard = -1;  // the card behind the device, -1 for none
  bool IsDefault = false;
  // Set only for monitor sources whose sink was listed; empty otherwise.
  std::string MonitorOf;  // a monitor source: the Id of its sink

  std::string Id() const { return (IsSink ? kSinkPrefix : kSourcePrefix) + Name; }
};

// A null port means the device has no ports, and it counts as plugged in.
template <typename PortInfo>
bool PortUnplugged(const PortInfo* port) {
  return port != nullptr && port->available == PA_PORT_AVAILABLE_NO;
}

// A port "Headphones" on device "Built-in Audio" gives "Headphones (Built-in Audio)"; with no port
// description, only the device description is used.
template <typename PortInfo>
std::string ComposedName(const PortInfo* port, const std::string& description) {
  if (port == nullptr || port->description == nullptr || *port->description == '\0') return description;
  return std::string(port->description) + " (" + description + ")";
}

// A value that is not a number, or is out of int range, gives -1. std::stoi reads leading digits,
// so "2x" gives 2.
int AlsaCardOf(pa_proplist* properties) {
  const char* card = pa_proplist_gets(properties, "alsa.card");
  if (card == nullptr) return -1;
  try {
    return std::stoi(card);
  } catch (const std::exception&) {
    return -1;
  }
}

// The shared result of the listing callbacks. The defaults must be read before the devices so that
// IsDefault can be set as each device arrives.
struct Listing {
  std::vector<PulseDevice> Devices;
  std::map<uint32_t, std::string> SinkDescriptions;  // by sink index, for naming monitors
  std::map<uint32_t, std::string> SinkNames;
  std::string DefaultSink;
  std::string DefaultSource;
};

// A null info (a failed request) leaves both defaults empty.
void OnServerInfo(pa_context*, const pa_server_info* info, void* data) {
  if (info == nullptr) return;
  auto* listing = static_cast<Listing*>(data);
  if (info->default_sink_name != nullptr) listing->DefaultSink = info->default_sink_name;
  if (info->default_source_name != nullptr) listing->DefaultSource = info->default_source_name;
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* data) {
  // A nonzero eol marks the end of the list or an error, and carries no device.
  if (eol != 0 || info == nullptr) return;
  auto* listing = static_cast<Listing*>(data);
  const std::string description = info->description != nullptr ? info->description : info->name;
  // Description and name are stored before the unplugged check, so a monitor of an unplugged sink
  // is still named after it.
  listing->SinkDescriptions[info->index] = description;
  listing->SinkNames[info->index] = info->name;
  if (PortUnplugged(info->active_port)) return;
  listing->Devices.push_back(PulseDevice{true, info->index, info->name, ComposedName(info->active_port, description),
                                         info->volume, info->mute != 0, AlsaCardOf(info->proplist),
                                         listing->DefaultSink == info->name, {}});
}

void OnSource(pa_context*, const pa_source_info* info, int eol, void* data) {
  if (eol != 0 || info == nullptr) return;
  auto* listing = static_cast<Listing*>(data);
  std::string friendly;
  std::string monitorOf;
  // Monitor sources skip the port check and are named "Stereo Mix (<sink description>)", falling
  // back to the source's own name when the sink was not listed.
  if (info->monitor_of_sink != PA_INVALID_INDEX) {
    auto sink = listing->SinkDescriptions.find(info->monitor_of_sink);
    friendly = "Stereo Mix (" + (sink != listing->SinkDescriptions.end() ? sink->second : std::string(info->name)) + ")";
    auto sinkName = listing->SinkNames.find(info->monitor_of_sink);
    if (sinkName != listing->SinkNames.end()) monitorOf = kSinkPrefix + sinkName->second;
  } else {
    if (PortUnplugged(info->active_port)) return;
    friendly = ComposedName(info->active_port, info->description != nullptr ? info->description : info->name);
  }
  listing->Devices.push_back(PulseDevice{false, info->index, info->name, friendly, info->volume, info->mute != 0,
                                         AlsaCardOf(info->proplist), listing->DefaultSource == info->name,
                                         monitorOf});
}

// Returns nullopt when not connected or when any of the requests fails or times out, never a
// partial list.
std::optional<std::vector<PulseDevice>> ListDevices(PulseConnection& connection, EDataFlow flow) {
  if (!connection.Connected()) return std::nullopt;
  Listing listing;
  if (!connection.Finish(pa_context_get_server_info(connection.Context(), OnServerInfo, &listing))) return std::nullopt;
  // The sinks are read for capture as well: a monitor is named after its sink.
  if (!connection.Finish(pa_context_get_sink_info_list(connection.Context(), OnSink, &listing))) return std::nullopt;
  if (flow == eRender) return listing.Devices;
  // Sinks were listed only to fill the monitor maps; for capture only sources are returned.
  listing.Devices.clear();
  if (!connection.Finish(pa_context_get_source_info_list(connection.Context(), OnSource, &listing))) {
    return std::nullopt;
  }
  return listing.Devices;
}

std::optional<PulseDevice> FindDevice(PulseConnection& connection, const std::string& id) {
  // rfind with position 0 tests only whether the id starts with the prefix.
  const bool isSink = id.rfind(kSinkPrefix, 0) == 0;
  auto devices = ListDevices(connection, isSink ? eRender : eCapture);
  if (!devices) return std::nullopt;
  for (PulseDevice& device : *devices) {
    if (device.Id() == id) return device;
  }
  return std::nullopt;
}

// Sets the device's channels to what `choose` makes of its current volume; false when it answers nothing.
bool SetVolume(const std::string& id, const std::function<std::optional<pa_cvolume>(const pa_cvolume&)>& choose) {
  // The device is found and changed over the same connection, so its index still refers to the
  // same device.
  PulseConnection connection;
  const auto device = FindDevice(connection, id);
  if (!device) return false;
  const std::optional<pa_cvolume> chosen = choose(device->Volume);
  if (!chosen) return false;
  // The request takes a pointer to the volume, so a copy that outlives the call to Finish is held
  // here.
  const pa_cvolume wanted = *chosen;
  bool success = false;
  pa_operation* operation =
      device->IsSink ? pa_context_set_sink_volume_by_index(connection.Context(), device->Index, &wanted,
                                                           PulseConnection::SuccessCallback, &success)
                     : pa_context_set_source_volume_by_index(connection.Context(), device->Index, &wanted,
                                                             PulseConnection::SuccessCallback, &success);
  return connection.Finish(operation) && success;
}

bool SetUniformVolume(const std::string& id, pa_volume_t volume) {
  return SetVolume(id, [volume](const pa_cvolume& current) -> std::optional<pa_cvolume> {
    pa_cvolume wanted = current;
    // Gives every channel the same value, clamped to PA_VOLUME_MAX; the channel count stays that
    // of the current volume.
    pa_cvolume_set(&wanted, current.channels, std::min(volume, PA_VOLUME_MAX));
    return wanted;
  });
}

std::optional<PulseDevice> ReadDevice(const std::string& id) {
  PulseConnection connection;
  return FindDevice(connection, id);
}

std::optional<pa_volume_t> GetVolume(const std::string& id) {
  const auto device = ReadDevice(id);
  if (!device) return std::nullopt;
  // Reports the loudest channel as the device's volume.
  return pa_cvolume_max(&device->Volume);
}

void OnSourceOutput(pa_context*, const pa_source_output_info* info, int eol, void* data) {
  if (eol == 0 && info != nullptr) static_cast<std::vector<uint32_t>*>(data)->push_back(info->index);
}

}  // namespace

// Each endpoint carries the prefixed id, friendly name, default flag, monitored sink id and server
// name, in the order ListDevices produced.
std::optional<std::vector<AudioEndpoint>> PulseEndpointSystem::ActiveEndpoints(EDataFlow flow) {
  PulseConnection connection;
  auto devices = ListDevices(connection, flow);
  if (!devices) return std::nullopt;
  std::vector<AudioEndpoint> endpoints;
  for (const PulseDevice& device : *devices) {
    endpoints.push_back({device.Id(), device.FriendlyName, device.IsDefault, device.MonitorOf, device.Name});
  }
  return endpoints;
}

std::optional<float> PulseEndpointSystem::GetMasterVolumeLevelScalar(const std::string& id) {
  const auto volume = GetVolume(id);
  if (!volume) return std::nullopt;
  // PA_VOLUME_NORM maps to 1.0; boosted volumes give values above 1.
  return static_cast<float>(static_cast<double>(*volume) / PA_VOLUME_NORM);
}

std::optional<float> PulseEndpointSystem::GetMasterVolumeLevel(const std::string& id) {
  const auto volume = GetVolume(id);
  if (!volume) return std::nullopt;
  return static_cast<float>(pa_sw_volume_to_dB(*volume));
}

bool PulseEndpointSystem::SetMasterVolumeLevelScalar(const std::string& id, float level) {
  // The negated comparison rejects NaN as well as negative levels. For example, 0.5 times
  // PA_VOLUME_NORM (65536) rounds to 32768.
  if (!(level >= 0.0f)) return false;
  return SetUniformVolume(id, static_cast<pa_volume_t>(std::lround(static_cast<double>(level) * PA_VOLUME_NORM)));
}

bool PulseEndpointSystem::SetMasterVolumeLevel(const std::string& id, float levelDb) {
  return SetUniformVolume(id, pa_sw_volume_from_dB(levelDb));
}

bool PulseEndpointSystem::SetMute(const std::string& id, bool mute) {
  PulseConnection connection;
  const auto device = FindDevice(connection, id);
  if (!device) return false;
  bool success = false;
  pa_operation* operation =
      device->IsSink ? pa_context_set_sink_mute_by_index(connection.Context(), device->Index, mute,
                                                         PulseConnection::SuccessCallback, &success)
                     : pa_context_set_source_mute_by_index(connection.Context(), device->Index, mute,
                                                           PulseConnection::SuccessCallback, &success);
  return connection.Finish(operation) && success;
}

std::optional<bool> PulseEndpointSystem::GetMute(const std::string& id) {
  const auto device = ReadDevice(id);
  if (!device) return std::nullopt;
  return device->Muted;
}

std::optional<std::vector<double>> PulseEndpointSystem::GetChannelVolumes(const std::string& id) {
  const auto device = ReadDevice(id);
  if (!device) return std::nullopt;
  std::vector<double> scalars;
  // One scalar per channel, in the server's channel order.
  for (unsigned channel = 0; channel < device->Volume.channels; ++channel) {
    scalars.push_back(static_cast<double>(device->Volume.values[channel]) / PA_VOLUME_NORM);
  }
  return scalars;
}

bool PulseEndpointSystem::SetChannelVolumes(const std::string& id, const std::vector<double>& scalars) {
  return SetVolume(id, [&scalars](const pa_cvolume& current) -> std::optional<pa_cvolume> {
    // A list of the wrong length, or any negative or NaN entry, rejects the whole change and
    // nothing is sent.
    if (scalars.size() != current.channels) return std::nullopt;
    pa_cvolume wanted = current;
    for (unsigned channel = 0; channel < current.channels; ++channel) {
      if (!(scalars[channel] >= 0)) return std::nullopt;
      const double raw = std::round(scalars[channel] * PA_VOLUME_NORM);
      wanted.values[channel] = static_cast<pa_volume_t>(std::min<double>(raw, PA_VOLUME_MAX));
    }
    return wanted;
  });
}

// Returns the prefixed default source name without checking that such a source is listed.
std::optional<std::string> PulseEndpointSystem::DefaultCaptureEndpoint() {
  PulseConnection connection;
  if (!connection.Connected()) return std::nullopt;
  Listing listing;
  if (!connection.Finish(pa_context_get_server_info(connection.Context(), OnServerInfo, &listing))) return std::nullopt;
  return kSourcePrefix + listing.DefaultSource;
}

std::shared_ptr<TopologyPart> PulseEndpointSystem::ConnectedPart(const std::string& id) {
  PulseConnection connection;
  const auto device = FindDevice(connection, id);
  // Null for an unknown id or a device with no ALSA card behind it.
  if (!device || device->AlsaCard < 0) return nullptr;
  return AlsaCardTopology(device->AlsaCard, device->IsSink ? eRender : eCapture);
}

bool PulseEndpointSystem::SetDefaultCaptureEndpoint(const std::string& id, DefaultEndpointForm form) {
  PulseConnection connection;
  const auto device = FindDevice(connection, id);
  if (!device || device->IsSink) return false;
  bool success = false;
  // The Primary form sets the default by name. Any other form sets it by index, then moves the
  // streams.
  if (form == DefaultEndpointForm::Primary) {
    return connection.Finish(pa_context_set_default_source(connection.Context(), device->Name.c_str(),
                                                           PulseConnection::SuccessCallback, &success)) &&
           success;
  }
  const std::string index = std::to_string(device->Index);
  if (!connection.Finish(pa_context_set_default_source(connection.Context(), index.c_str(),
                                                       PulseConnection::SuccessCallback, &success)) ||
      !success) {
    return false;
  }
  std::vector<uint32_t> outputs;
  // Every recording stream now running is moved to the new default. Failures of the listing or of
  // a move are ignored; the call still returns true once the default was set.
  connection.Finish(pa_context_get_source_output_info_list(connection.Context(), OnSourceOutput, &outputs));
  for (uint32_t output : outputs) {
    connection.Finish(pa_context_move_source_output_by_index(connection.Context(), output, device->Index, nullptr,
                                                             nullptr));
  }
  return true;
}
