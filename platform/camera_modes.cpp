/*
 * Lists the sizes a camera offers, one entry per size, largest first. The offers come from the
 * test pattern driver, from PipeWire when the camera has a PipeWire node, or else from its V4L2
 * device node. For each size one format is chosen by fastest rate, then format kind and raw-format
 * rank. The format is named MJPEG, H264 or its four-character code.
 */
#include "platform/camera_modes.h"

#include "platform/linux/pipewire_camera_nodes.h"
#include "platform/linux/pipewire_connection.h"
#include "platform/linux/v4l2_modes.h"
#include "platform/linux/v4l2_pixel_formats.h"
#include "platform/platform_services.h"
#include "platform/sim/test_pattern_driver.h"

#include <fcntl.h>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

std::string V4l2FormatName(uint32_t pixelFormat) {
  switch (V4l2FormatKindOf(pixelFormat)) {
    case V4l2FormatKind::Mjpeg: return "MJPEG";
    case V4l2FormatKind::H264: return "H264";
    default: {
      std::string fourCC;
      // Reads the code from the low byte up, dropping spaces and zero bytes used as padding.
      for (int shift = 0; shift < 32; shift += 8) {
        const char c = static_cast<char>(pixelFormat >> shift & 0xff);
        if (c != ' ' && c != '\0') fourCC += c;
      }
      return fourCC;
    }
  }
}

double FastestRate(const V4l2SizeOffer& size) {
  double fastest = 0;
  // A size with no intervals gets a rate of 0.
  for (const V4l2Interval& interval : size.intervals) fastest = std::max(fastest, interval.FramesPerSecond());
  return fastest;
}

std::vector<V4l2FormatOffer> NodeOffers(IV4l2System& system, const std::string& nodePath) {
  const int fd = system.Open(nodePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  // A node that cannot be opened offers no modes.
  if (fd < 0) return {};
  std::vector<V4l2FormatOffer> offers = EnumerateV4l2Modes(system, fd);
  system.Close(fd);
  return offers;
}

std::vector<V4l2FormatOffer> PipeWireOffers(const std::string& nodeName) {
  const auto connection = PipeWireConnection::Open();
  // No connection, or no node of that name, gives an empty list.
  if (!connection) return {};
  for (const PipeWireCameraNode& node : ListPipeWireCameraNodes(*connection)) {
    if (node.Name == nodeName) return EnumeratePipeWireModes(*connection, node.Id);
  }
  return {};
}

std::vector<CameraModeOffer> OfferedModes(const std::vector<V4l2FormatOffer>& offers) {  // Per size: the fastest rate, then the preferred kind of format and its rank.
  std::map<std::pair<uint32_t, uint32_t>, std::tuple<double, int, int, uint32_t>> best;
  for (const V4l2FormatOffer& format : offers) {
    for (const V4l2SizeOffer& size : format.sizes) {
      // Tuples compare element by element, so a faster rate always wins: 30 fps beats 25 fps
      // whatever the formats. At equal rates, the lower kind value and then the lower rank win,
      // since both are negated. The pixel format code breaks the last tie, with the higher code
      // winning.
      const auto candidate = std::make_tuple(FastestRate(size), -static_cast<int>(V4l2FormatKindOf(format.pixelFormat)),
                                             -V4l2RawFormatRank(format.pixelFormat), format.pixelFormat);
      auto [found, inserted] = best.try_emplace({size.width, size.height}, candidate);
      if (!inserted && candidate > found->second) found->second = candidate;
    }
  }
  std::vector<CameraModeOffer> modes;
  // The map iterates by width, then height; the sort in ListCameraModes sets the final order.
  for (const auto& [size, choice] : best) {
    modes.push_back({size.first, size.second, V4l2FormatName(std::get<3>(choice)), std::get<0>(choice)});
  }
  return modes;
}

std::vector<CameraModeOffer> TestCameraModes() {
  std::vector<CameraModeOffer> modes;
  for (const auto& [width, height] : TestPatternDriver::ListedSizes) {
    modes.push_back({width, height, "BGR24", TestPatternDriver::ListedFramesPerSecond});
  }
  return modes;
}

}  // namespace

std::vector<CameraModeOffer> ListCameraModes(PlatformServices& platform, const VideoCaptureDevice& camera) {
  std::vector<CameraModeOffer> modes = camera.IsTestDevice            ? TestCameraModes()
                                       : !camera.PipeWireNode.empty() ? OfferedModes(PipeWireOffers(camera.PipeWireNode))
                                                                      : OfferedModes(NodeOffers(platform.V4l2(), camera.NodePath));
  std::sort(modes.begin(), modes.end(), [](const CameraModeOffer& a, const CameraModeOffer& b) {
    // Sorts by pixel count, largest first, and the wider size first when counts are equal. For
    // example, 1280x720 (921600) comes before 1024x768 (786432).
    return std::make_tuple(uint64_t{a.Width} * a.Height, a.Width) > std::make_tuple(uint64_t{b.Width} * b.Height, b.Width);
  });
  return modes;
}
