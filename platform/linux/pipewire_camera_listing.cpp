/*
 * Turns PipeWire camera nodes into catalog entries that follow the V4L2 cameras. A node that reads
 * an already listed V4L2 camera, matched by device path or bus info, is dropped. A description
 * already in use gets a " #n" suffix. ListPipeWireCameras opens the connection, which also records
 * whether the camera portal refused, and lists nothing when it cannot connect.
 */
#include "platform/linux/pipewire_camera_listing.h"

#include "platform/linux/pipewire_connection.h"

#include <algorithm>
#include <set>

namespace {

bool ReadsAListedV4l2Node(const PipeWireCameraNode& node, const std::vector<VideoCaptureDevice>& v4l2Cameras) {
  return std::any_of(v4l2Cameras.begin(), v4l2Cameras.end(), [&node](const VideoCaptureDevice& camera) {
    const bool samePath = std::find(node.V4l2Paths.begin(), node.V4l2Paths.end(), camera.NodePath) != node.V4l2Paths.end();
    // Empty bus info never counts as a match, so two cameras that both lack it are not taken for
    // the same one.
    return samePath || (!node.BusInfo.empty() && node.BusInfo == camera.BusInfo);
  });
}

}  // namespace

std::vector<VideoCaptureDevice> CamerasBesideV4l2(const std::vector<PipeWireCameraNode>& nodes,
                                                  const std::vector<VideoCaptureDevice>& v4l2Cameras) {
  std::set<std::string> taken;
  for (const VideoCaptureDevice& camera : v4l2Cameras) taken.insert(camera.CardName);
  std::vector<VideoCaptureDevice> cameras;
  for (const PipeWireCameraNode& node : nodes) {
    // A node without a name is skipped, since that name is what the capture driver later looks the
    // node up by.
    if (node.Name.empty() || ReadsAListedV4l2Node(node, v4l2Cameras)) continue;
    VideoCaptureDevice camera;
    camera.CardName = node.Description;
    // Counts up from 2 until the name is free: with "Cam" and "Cam #2" already taken, a third
    // "Cam" becomes "Cam #3".
    for (int count = 2; taken.count(camera.CardName); ++count) camera.CardName = node.Description + " #" + std::to_string(count);
    taken.insert(camera.CardName);
    camera.PipeWireNode = node.Name;
    camera.BusInfo = node.BusInfo;
    cameras.push_back(std::move(camera));
  }
  return cameras;
}

PipeWireCameraListing ListPipeWireCameras(const std::vector<VideoCaptureDevice>& v4l2Cameras) {
  PipeWireCameraListing listing;
  const auto connection = PipeWireConnection::Open(&listing.portalRefused);
  if (connection) listing.cameras = CamerasBesideV4l2(ListPipeWireCameraNodes(*connection), v4l2Cameras);
  return listing;
}
