#pragma once
// Knowing a camera again after it was lost: both camera inputs ("vfwcapture" by driver index,
// "dshow" by name) name the camera by its place in the device catalog, which follows the port it
// is plugged into, not its node number.

#include "encoder/format_registry.h"
#include "platform/device_catalog.h"

#include <optional>

// The catalog's entry for the camera: the one on the same port under the same name, else one of
// that name on another port; never another camera on its port.
std::optional<size_t> FindCameraAgain(const DeviceCatalog& catalog, const CameraIdentity& camera);

// Makes both camera inputs findable again once they were lost.
void RegisterCameraLocators();
