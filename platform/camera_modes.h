#pragma once
// The picture modes a camera of the catalog offers, for the user to choose a frame size from:
// one per frame size with the fastest rate the camera has at it (the format that gives that rate,
// raw before MJPEG before H264 when several do), largest first.

#include "platform/device_catalog.h"

#include <cstdint>
#include <string>
#include <vector>

class PlatformServices;

struct CameraModeOffer {
  uint32_t Width = 0;
  uint32_t Height = 0;
  std::string Format;          // "MJPEG", "H264", or the raw layout ("YUYV", "NV12" ...)
  double FramesPerSecond = 0;  // 0 when the camera names no rate
  bool operator==(const CameraModeOffer&) const = default;
};

// Empty when the camera cannot be opened or offers nothing this program can take.
std::vector<CameraModeOffer> ListCameraModes(PlatformServices& platform, const VideoCaptureDevice& camera);
