/*
 * Opens every node the IV4l2System reports and keeps those whose own capabilities include video
 * capture, with their card name and bus. Nodes that exist but refuse opening are recorded with
 * their errno. The cameras are then ordered by bus, with numbers compared as numbers, and repeated
 * card names are numbered in that order.
 */
#include "platform/linux/v4l2_camera_listing.h"

#include "platform/v4l2_system.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>

namespace {

// Fixed-size text fields need not end in NUL, so the length is bounded by the field size.
std::string FieldText(const __u8* field, size_t size) {
  const auto* text = reinterpret_cast<const char*>(field);
  return std::string(text, strnlen(text, size));
}

// Bus positions compare their numbers as numbers: port 2 before port 10.
bool NaturalLess(const std::string& a, const std::string& b) {
  // Digit runs compare by value: leading zeros are dropped, then the longer run is larger and
  // equal lengths compare as text, so "2" < "10" and "02" ties with "2". Other characters compare
  // by code.
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t endA = i, endB = j;
      while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
      while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
      const std::string numberA = a.substr(i, endA - i), numberB = b.substr(j, endB - j);
      const size_t digitsA = numberA.find_first_not_of('0'), digitsB = numberB.find_first_not_of('0');
      const std::string valueA = digitsA == std::string::npos ? "" : numberA.substr(digitsA);
      const std::string valueB = digitsB == std::string::npos ? "" : numberB.substr(digitsB);
      if (valueA.size() != valueB.size()) return valueA.size() < valueB.size();
      if (valueA != valueB) return valueA < valueB;
      i = endA;
      j = endB;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // When one string runs out first, it sorts first while the other still has characters: "a" comes
  // before "ab". Equal strings are not less.
  return a.size() - i < b.size() - j;
}

}  // namespace

V4l2CameraListing ListV4l2Cameras(IV4l2System& system) {
  V4l2CameraListing listing;
  for (const std::string& node : system.NodePaths()) {
    const int fd = system.Open(node, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // A node that went away meanwhile is no camera; any other refusal is worth telling.
      if (errno != ENOENT && errno != ENODEV && errno != ENXIO) listing.unopenable.push_back({node, errno});
      continue;
    }
    v4l2_capability caps{};
    const bool answered = system.Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
    // The descriptor is closed before the answer is examined, so no path leaves it open.
    system.Close(fd);
    // A multi-function device lists everything in capabilities; this node's own part is device_caps.
    const __u32 nodeCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!answered || !(nodeCaps & V4L2_CAP_VIDEO_CAPTURE)) continue;
    VideoCaptureDevice camera;
    camera.CardName = FieldText(caps.card, sizeof caps.card);
    camera.NodePath = node;
    camera.BusInfo = FieldText(caps.bus_info, sizeof caps.bus_info);
    listing.cameras.push_back(std::move(camera));
  }
  // Node paths come in number order, so equal buses keep that order.
  std::stable_sort(listing.cameras.begin(), listing.cameras.end(),
                   [](const VideoCaptureDevice& a, const VideoCaptureDevice& b) { return NaturalLess(a.BusInfo, b.BusInfo); });
  std::map<std::string, int> seen;
  for (VideoCaptureDevice& camera : listing.cameras) {
    // The first camera with a name keeps it, the second becomes "name #2", and so on; an empty
    // name is counted but never numbered.
    const int count = ++seen[camera.CardName];
    if (count > 1 && !camera.CardName.empty()) camera.CardName += " #" + std::to_string(count);
  }
  return listing;
}
