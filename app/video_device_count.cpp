#include "app/video_device_count.h"

#include "platform/device_catalog.h"

int CountVideoInputDevices() { return static_cast<int>(CurrentDeviceCatalog().Video.size()); }
