/*
 * Lists device names from the platform's device catalog: video devices by card name and audio
 * devices by name, each optionally prefixed the way the by-name inputs expect.
 */
#include "devices/device_listing.h"

#include "platform/platform_services.h"

#include <string>
#include <vector>

namespace {

// Any category other than video reads the audio list; ListDeviceNames filters the category first.
std::vector<std::string> FriendlyNames(const DeviceCatalog& catalog, int category) {
  std::vector<std::string> names;
  if (category == VideoInputDeviceCategory) {
    for (const auto& device : catalog.Video) names.push_back(device.CardName);
  } else {
    for (const auto& device : catalog.Audio) names.push_back(device.Name);
  }
  return names;
}

}  // namespace

bool ListDeviceNames(QStringList& list, int category, bool withPrefix) {
  if (category != VideoInputDeviceCategory && category != AudioInputDeviceCategory) return false;
  const std::vector<std::string> names = FriendlyNames(Platform().Devices(), category);
  // A catalog whose names are all empty still returns true, although it appends nothing.
  if (names.empty()) return false;
  const QString prefix = category == VideoInputDeviceCategory ? "video=" : "audio=";
  for (const std::string& name : names) {
    // A device without a readable name adds no line.
    if (name.empty()) continue;
    const QString friendlyName = QString::fromStdString(name);
    list.append(withPrefix ? prefix + friendlyName : friendlyName);
  }
  return true;
}
