/*
 * Asks a PipeWire server, through its registry, for the camera nodes it offers and for the formats
 * one node offers. ListPipeWireCameraNodes listens to registry announcements under the
 * connection's lock, collecting Video/Source nodes with role Camera and every Device. It waits on
 * Sync, then gives each camera the V4L2 paths and bus info of the device it names.
 * EnumeratePipeWireModes asks the node for its EnumFormat parameters and, when that yields
 * nothing, asks its output ports one by one. A Sync that fails makes either function return empty.
 */
#include "platform/linux/pipewire_camera_nodes.h"

#include "platform/linux/pipewire_connection.h"
#include "platform/linux/pipewire_formats.h"

#include <spa/param/param.h>
#include <spa/utils/dict.h>

#include <cstdlib>
#include <map>

namespace {

constexpr const char* V4l2ObjectPathPrefix = "v4l2:";

std::string Lookup(const spa_dict* props, const char* key) {
  // A missing dictionary or key reads as an empty string, so callers can compare values and test
  // emptiness without null checks.
  const char* value = props ? spa_dict_lookup(props, key) : nullptr;
  return value ? value : "";
}

// The V4L2 node named by `object.path` ("v4l2:/dev/video0") or `api.v4l2.path`.
void AddV4l2Paths(const spa_dict* props, std::vector<std::string>& paths) {
  const std::string objectPath = Lookup(props, PW_KEY_OBJECT_PATH);
  // The rfind at position 0 tests for the prefix, and the path is what follows it:
  // "v4l2:/dev/video0" gives "/dev/video0". Both properties may add a path, so the same path can
  // appear twice.
  if (objectPath.rfind(V4l2ObjectPathPrefix, 0) == 0) paths.push_back(objectPath.substr(std::char_traits<char>::length(V4l2ObjectPathPrefix)));
  if (std::string path = Lookup(props, "api.v4l2.path"); !path.empty()) paths.push_back(std::move(path));
}

// State shared with OnGlobal during one listing. Cameras and devices are kept apart and joined
// only after the Sync, because a camera may be announced before its device.
struct RegistryWalk {
  PipeWireConnection& connection;
  std::vector<PipeWireCameraNode> cameras;
  std::map<uint32_t, uint32_t> deviceOfCamera;  // camera id -> device.id
  struct Device {
    std::vector<std::string> v4l2Paths;
    std::string busInfo;
  };
  std::map<uint32_t, Device> devices;
};

// Called for each global the registry announces. Every Device is recorded, and a Node only when
// both its media class and its role match.
void OnGlobal(void* data, uint32_t id, uint32_t /*permissions*/, const char* type, uint32_t /*version*/,
              const spa_dict* props) {
  auto* walk = static_cast<RegistryWalk*>(data);
  const std::string kind = type ? type : "";
  if (kind == PW_TYPE_INTERFACE_Device) {
    RegistryWalk::Device& device = walk->devices[id];
    AddV4l2Paths(props, device.v4l2Paths);
    device.busInfo = Lookup(props, "api.v4l2.cap.bus_info");
    return;
  }
  if (kind != PW_TYPE_INTERFACE_Node || Lookup(props, PW_KEY_MEDIA_CLASS) != "Video/Source" ||
      Lookup(props, PW_KEY_MEDIA_ROLE) != "Camera") {
    return;
  }
  PipeWireCameraNode camera;
  camera.Id = id;
  camera.Name = Lookup(props, PW_KEY_NODE_NAME);
  camera.Description = Lookup(props, PW_KEY_NODE_DESCRIPTION);
  // The description falls back to the nick, then to the node name, so it is empty only when all
  // three are.
  if (camera.Description.empty()) camera.Description = Lookup(props, PW_KEY_NODE_NICK);
  if (camera.Description.empty()) camera.Description = camera.Name;
  AddV4l2Paths(props, camera.V4l2Paths);
  camera.BusInfo = Lookup(props, "api.v4l2.cap.bus_info");
  const std::string device = Lookup(props, PW_KEY_DEVICE_ID);
  // The device id is kept against the camera id so the join after the walk can find that device's
  // paths and bus info.
  if (!device.empty()) walk->deviceOfCamera[id] = static_cast<uint32_t>(std::strtoul(device.c_str(), nullptr, 10));
  walk->cameras.push_back(std::move(camera));
  // Wakes the WaitForSignal below, which waits for a camera to be announced after a portal grant.
  walk->connection.Signal();
}

void OnParam(void* data, int /*seq*/, uint32_t id, uint32_t /*index*/, uint32_t /*next*/, const spa_pod* param) {
  // Only EnumFormat answers are converted; data is the offers vector given when the node or port
  // listener was added.
  if (id == SPA_PARAM_EnumFormat && param) AddPipeWireFormatOffers(param, *static_cast<std::vector<V4l2FormatOffer>*>(data));
}

struct OutputPorts {
  uint32_t nodeId;
  std::vector<uint32_t> ids;
};

void OnPortGlobal(void* data, uint32_t id, uint32_t /*permissions*/, const char* type, uint32_t /*version*/,
                  const spa_dict* props) {
  auto* ports = static_cast<OutputPorts*>(data);
  if (!type || std::string(type) != PW_TYPE_INTERFACE_Port || Lookup(props, PW_KEY_PORT_DIRECTION) != "out") return;
  // A port belongs to the node through its node.id property, compared as a decimal string.
  if (Lookup(props, PW_KEY_NODE_ID) == std::to_string(ports->nodeId)) ports->ids.push_back(id);
}

}  // namespace

std::vector<PipeWireCameraNode> ListPipeWireCameraNodes(PipeWireConnection& connection) {
  // Built once as a static because the listener keeps a pointer to this table, so the table must
  // outlive the listener.
  static const pw_registry_events events = [] {
    pw_registry_events registryEvents{};
    registryEvents.version = PW_VERSION_REGISTRY_EVENTS;
    registryEvents.global = OnGlobal;
    return registryEvents;
  }();
  // A portal's camera appears once the session manager lets this client see it.
  constexpr int PortalGrantSeconds = 2;
  RegistryWalk walk{connection, {}, {}, {}};
  {
    PipeWireConnection::ScopedLock lock(connection);
    pw_registry* registry = pw_core_get_registry(connection.Core(), PW_VERSION_REGISTRY, 0);
    if (!registry) return {};
    spa_hook listener{};
    pw_registry_add_listener(registry, &listener, &events, &walk);
    // Sync waits for the server to answer; false means no answer in time, and then the listing is
    // empty.
    bool answered = connection.Sync();
    // Through a portal, a camera may become visible only after the grant. With none found yet,
    // this waits up to 2 seconds for OnGlobal to signal, then syncs again.
    if (answered && walk.cameras.empty() && connection.ViaPortal()) {
      connection.WaitForSignal(PortalGrantSeconds);
      answered = connection.Sync();  // the camera's device, if it has one, comes with it
    }
    // The listener is removed and the registry destroyed while the lock is still held, so no
    // callback reaches walk once this scope ends.
    spa_hook_remove(&listener);
    pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
    if (!answered) return {};
  }
  // The device's paths are appended to the node's own, and its bus info is used only where the
  // node gave none. A camera whose device was never announced keeps what it had.
  for (PipeWireCameraNode& camera : walk.cameras) {
    const auto device = walk.deviceOfCamera.find(camera.Id);
    if (device == walk.deviceOfCamera.end()) continue;
    const auto found = walk.devices.find(device->second);
    if (found == walk.devices.end()) continue;
    camera.V4l2Paths.insert(camera.V4l2Paths.end(), found->second.v4l2Paths.begin(), found->second.v4l2Paths.end());
    if (camera.BusInfo.empty()) camera.BusInfo = found->second.busInfo;
  }
  return walk.cameras;
}

std::vector<V4l2FormatOffer> EnumeratePipeWireModes(PipeWireConnection& connection, uint32_t nodeId) {
  static const pw_node_events nodeEvents = [] {
    pw_node_events events{};
    events.version = PW_VERSION_NODE_EVENTS;
    events.param = OnParam;
    return events;
  }();
  static const pw_port_events portEvents = [] {
    pw_port_events events{};
    events.version = PW_VERSION_PORT_EVENTS;
    events.param = OnParam;
    return events;
  }();
  static const pw_registry_events registryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = OnPortGlobal;
    return events;
  }();
  std::vector<V4l2FormatOffer> offers;
  PipeWireConnection::ScopedLock lock(connection);
  // A fresh registry is bound so that the port globals announced to it reveal which output ports
  // belong to the node.
  pw_registry* registry = pw_core_get_registry(connection.Core(), PW_VERSION_REGISTRY, 0);
  if (!registry) return {};
  OutputPorts ports{nodeId, {}};
  spa_hook registryListener{};
  pw_registry_add_listener(registry, &registryListener, &registryEvents, &ports);
  // An adapted node (a stream's, libcamera's) answers for its port; a bare one only through the
  // port itself.
  auto* node = static_cast<pw_proxy*>(pw_registry_bind(registry, nodeId, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, 0));
  spa_hook nodeListener{};
  if (node) {
    pw_node_add_listener(reinterpret_cast<pw_node*>(node), &nodeListener, &nodeEvents, &offers);
    pw_node_enum_params(reinterpret_cast<pw_node*>(node), 0, SPA_PARAM_EnumFormat, 0, UINT32_MAX, nullptr);
  }
  // One Sync serves both listeners: the node's formats and the list of its output ports arrive
  // before it returns.
  bool answered = connection.Sync();
  spa_hook_remove(&registryListener);
  if (node) {
    spa_hook_remove(&nodeListener);
    pw_proxy_destroy(node);
  }
  for (const uint32_t portId : ports.ids) {
    // Ports are asked only when the node gave no offers. The first port that yields offers ends
    // the search, and a failed Sync stops it.
    if (!answered || !offers.empty()) break;
    auto* port = static_cast<pw_proxy*>(pw_registry_bind(registry, portId, PW_TYPE_INTERFACE_Port, PW_VERSION_PORT, 0));
    if (!port) continue;
    spa_hook portListener{};
    pw_port_add_listener(reinterpret_cast<pw_port*>(port), &portListener, &portEvents, &offers);
    pw_port_enum_params(reinterpret_cast<pw_port*>(port), 0, SPA_PARAM_EnumFormat, 0, UINT32_MAX, nullptr);
    answered = connection.Sync();
    spa_hook_remove(&portListener);
    pw_proxy_destroy(port);
  }
  pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
  // An answer that timed out may be partial, so it is discarded whole.
  if (!answered) offers.clear();
  return offers;
}
