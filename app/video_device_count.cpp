#include "app/video_device_count.h"

#include "platform/platform_services.h"

int CountVideoInputDevices() { return static_cast<int>(Platform().Devices().Video.size()); }
