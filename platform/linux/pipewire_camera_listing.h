#pragma once
// The PipeWire cameras as the device catalog lists them, after the V4L2 ones: a camera that the
// desktop reads from one of the listed V4L2 nodes is that V4L2 camera and is left out; a name
// that is taken already is told apart as "name #2", ... as identical V4L2 cameras are.

#include "platform/device_catalog.h"
#include "platform/linux/pipewire_camera_nodes.h"

struct PipeWireCameraListing {
  std::vector<VideoCaptureDevice> cameras;  // none when PipeWire cannot be reached
  bool portalRefused = false;               // the desktop's camera portal did not allow them
};
PipeWireCameraListing ListPipeWireCameras(const std::vector<VideoCaptureDevice>& v4l2Cameras);

std::vector<VideoCaptureDevice> CamerasBesideV4l2(const std::vector<PipeWireCameraNode>& nodes,
                                                  const std::vector<VideoCaptureDevice>& v4l2Cameras);
