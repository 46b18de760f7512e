/*
 * Finds a lost camera again and reopens it. For asks the engine locator of the input's format to
 * identify the camera. Wait then loops: it calls TryOpen whenever the node watch reports a change,
 * or once per ScanPeriod when there is no watch, and it checks giveUp every GiveUpCheck. TryOpen
 * accepts a reopened source only when its video stream has the same codec, size and pixel format
 * as before.
 */
#include "encoder/camera_return.h"

#include "platform/platform_services.h"
#include "platform/v4l2_system.h"

extern "C" {
#include <libavutil/log.h>
}

#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
// How often a wait looks at whether it should give up.
constexpr auto GiveUpCheck = 100ms;
// Without a watch, the nodes are looked at once a second.
constexpr auto ScanPeriod = 1s;

bool SamePicture(const AVCodecParameters& a, const AVCodecParameters& b) {
  return a.codec_id == b.codec_id && a.width == b.width && a.height == b.height && a.format == b.format;
}

}  // namespace

std::optional<CameraReturn> CameraReturn::For(const std::string& inputName, const ParsedOptions& options) {
  const std::optional<EngineCameraLocator> locator = FindEngineCameraLocator(options.format);
  // A locator without identify or find cannot find the camera again.
  if (!locator || !locator->identify || !locator->find) return std::nullopt;
  std::optional<CameraIdentity> camera = locator->identify(inputName);
  if (!camera) return std::nullopt;
  return CameraReturn(*locator, std::move(*camera), options);
}

std::unique_ptr<InputSource> CameraReturn::TryOpen(const AVCodecParameters& picture) const {
  const std::optional<std::string> name = locator_.find(camera_);
  // The camera is not under any node yet.
  if (!name) return nullptr;
  std::string error;
  std::unique_ptr<InputSource> source = InputSource::Open(*name, options_, &error);
  if (!source) {
    av_log(nullptr, AV_LOG_INFO, "The camera '%s' is back but does not open yet: %s\n", camera_.cardName.c_str(),
           error.c_str());
    return nullptr;
  }
  const int stream = source->VideoStream();
  // A source without a video stream is refused just like a changed picture.
  if (stream < 0 || !SamePicture(*source->Context()->streams[stream]->codecpar, picture)) {
    av_log(nullptr, AV_LOG_WARNING, "The camera '%s' came back with another picture; still waiting.\n",
           camera_.cardName.c_str());
    return nullptr;
  }
  return source;
}

std::unique_ptr<InputSource> CameraReturn::Wait(const AVCodecParameters& picture,
                                                const std::function<bool()>& giveUp) const {
  // Watching starts before the first look, so a camera back in between is not missed.
  const std::unique_ptr<IV4l2NodeWatch> watch = camera_.hasNode ? Platform().V4l2().WatchNodes() : nullptr;
  auto nextScan = std::chrono::steady_clock::now();
  // look starts true, so the first pass tries to open the camera right away.
  bool look = true;
  for (;;) {
    if (giveUp()) return nullptr;
    if (!watch && std::chrono::steady_clock::now() >= nextScan) {
      look = true;
      nextScan = std::chrono::steady_clock::now() + ScanPeriod;
    }
    if (look)
      if (std::unique_ptr<InputSource> source = TryOpen(picture)) return source;
    if (watch) {
      // A true result from the watch makes the next pass look. Otherwise the loop only checks
      // giveUp again.
      look = watch->Wait(std::chrono::duration_cast<std::chrono::milliseconds>(GiveUpCheck));
    } else {
      look = false;
      std::this_thread::sleep_for(GiveUpCheck);
    }
  }
}
