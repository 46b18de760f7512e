#pragma once
// The camera input by name: "video=<friendly name>" as the session writes it for the DirectShow
// input, resolved to what opens that camera on this machine.

#include <string>

struct CameraInput {
  std::string formatName;  // "video4linux2" for a V4L2 node, "vfwcapture" for the test camera
  std::string url;         // the node path, or the test camera's driver index
  std::string error;       // not empty when no camera has that name
};

CameraInput ResolveCameraByName(const std::string& inputName);
