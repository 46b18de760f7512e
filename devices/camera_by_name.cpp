#include "devices/camera_by_name.h"

#include "devices/register_devices.h"
#include "devices/v4l2_input_options.h"
#include "platform/platform_services.h"

namespace {
constexpr const char* VideoPrefix = "video=";
}

InputRedirect ResolveCameraByName(const InputRequest& request) {
  const std::string& inputName = request.name;
  InputRedirect camera;
  if (inputName.rfind(VideoPrefix, 0) != 0) {
    camera.error = "Not a video device name: '" + inputName + "' (expected video=<device name>)";
    return camera;
  }
  const std::string friendlyName = inputName.substr(std::char_traits<char>::length(VideoPrefix));
  const DeviceCatalog catalog = Platform().Devices();
  for (size_t index = 0; index < catalog.Video.size(); ++index) {
    const VideoCaptureDevice& device = catalog.Video[index];
    if (friendlyName.empty() || device.CardName != friendlyName) continue;
    if (device.IsTestDevice || !device.PipeWireNode.empty()) {
      // Neither the test camera nor a PipeWire camera has a node FFmpeg could open; their capture
      // driver has the same position in the list.
      devices::RegisterVFWCaptureDevice();
      camera.formatName = "vfwcapture";
      camera.url = std::to_string(index);
    } else {
      camera.formatName = "video4linux2";
      camera.url = device.NodePath;
      // A camera that cannot be asked is opened as it stands; FFmpeg's input then tells why.
      if (auto options = NegotiateV4l2InputOptions(device.NodePath, request.videoSize, request.frameRate)) {
        camera.options = std::move(*options);
      }
    }
    return camera;
  }
  camera.error = "Video device not found: '" + friendlyName + "'";
  return camera;
}

void RegisterCameraByName() { RegisterEngineInputRedirect("dshow", ResolveCameraByName); }
