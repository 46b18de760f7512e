#pragma once
// The V4L2 cameras of this machine as the device catalog lists them: nodes that capture video, in
// a stable order by bus (a camera keeps its place when it comes back under another node number),
// identical cameras told apart as "name", "name #2", ...; and the nodes that exist but cannot be
// opened, with the reason.

#include "platform/device_catalog.h"

struct V4l2CameraListing {
  std::vector<VideoCaptureDevice> cameras;
  std::vector<UnopenableVideoNode> unopenable;
};

class IV4l2System;
V4l2CameraListing ListV4l2Cameras(IV4l2System& system);
