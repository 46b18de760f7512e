#pragma once
// The camera nodes a PipeWire server offers (media.class Video/Source, media.role Camera), with
// what tells whether one is a V4L2 node read by the desktop, and the modes one offers.

#include "platform/linux/v4l2_modes.h"

#include <cstdint>
#include <string>
#include <vector>

class PipeWireConnection;

struct PipeWireCameraNode {
  uint32_t Id = 0;
  std::string Name;         // node.name, the node's own
  std::string Description;  // what the desktop calls it; the name when it says nothing
  // The V4L2 nodes ("/dev/videoN") it reads, from its own and its device's properties, and the
  // bus of its device: empty for a camera that V4L2 cannot reach.
  std::vector<std::string> V4l2Paths;
  std::string BusInfo;
};

// In the server's order; empty when it answers nothing in time. The connection is not locked.
std::vector<PipeWireCameraNode> ListPipeWireCameraNodes(PipeWireConnection& connection);

// What the node offers in V4L2's terms; empty when it offers nothing this program takes.
std::vector<V4l2FormatOffer> EnumeratePipeWireModes(PipeWireConnection& connection, uint32_t nodeId);
