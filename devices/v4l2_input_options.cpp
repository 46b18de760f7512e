/*
 * Turns a camera's offered V4L2 modes into the option list that FFmpeg's video4linux2 input takes.
 * NegotiateV4l2InputOptions opens the node, enumerates its modes, reads the current capture format
 * and closes the node before choosing. The wanted size is the asked one or else the current one.
 * The wanted interval is the asked rate inverted, or else 1/30 s. ChooseV4l2Mode picks the offer,
 * and V4l2InputOptions writes that mode's format name, size and rate.
 */
#include "devices/v4l2_input_options.h"

#include "platform/linux/v4l2_modes.h"
#include "platform/platform_services.h"

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <fcntl.h>
#include <linux/videodev2.h>

#include <algorithm>

namespace {

// One thirtieth of a second per frame, that is 30 frames a second.
constexpr V4l2Interval DefaultInterval{1, 30};

// The names FFmpeg's video4linux2 input knows these formats by.
const char* InputFormatName(uint32_t pixelFormat) {
  // Formats without a case here give null and are dropped from the offers. XBGR32 and BGR32 both
  // map to bgr0, and the compressed formats map to codec names instead of pixel format names.
  switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV: return av_get_pix_fmt_name(AV_PIX_FMT_YUYV422);
    case V4L2_PIX_FMT_UYVY: return av_get_pix_fmt_name(AV_PIX_FMT_UYVY422);
    case V4L2_PIX_FMT_NV12: return av_get_pix_fmt_name(AV_PIX_FMT_NV12);
    case V4L2_PIX_FMT_YUV420: return av_get_pix_fmt_name(AV_PIX_FMT_YUV420P);
    case V4L2_PIX_FMT_GREY: return av_get_pix_fmt_name(AV_PIX_FMT_GRAY8);
    case V4L2_PIX_FMT_RGB565: return av_get_pix_fmt_name(AV_PIX_FMT_RGB565LE);
    case V4L2_PIX_FMT_BGR24: return av_get_pix_fmt_name(AV_PIX_FMT_BGR24);
    case V4L2_PIX_FMT_RGB24: return av_get_pix_fmt_name(AV_PIX_FMT_RGB24);
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_BGR32: return av_get_pix_fmt_name(AV_PIX_FMT_BGR0);
    case V4L2_PIX_FMT_MJPEG: return "mjpeg";
    case V4L2_PIX_FMT_H264: return "h264";
    default: return nullptr;
  }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> V4l2InputOptions(const V4l2Mode& mode) {
  const char* format = InputFormatName(mode.pixelFormat);
  if (!format) return {};
  std::vector<std::pair<std::string, std::string>> options = {
      {"input_format", format}, {"video_size", std::to_string(mode.width) + "x" + std::to_string(mode.height)}};
  // A zero numerator means the mode has no interval, so no framerate option is written. Otherwise
  // the interval is inverted: 1/30 becomes "30/1".
  if (mode.interval.numerator) {
    options.emplace_back("framerate", std::to_string(mode.interval.denominator) + "/" + std::to_string(mode.interval.numerator));
  }
  return options;
}

std::optional<std::vector<std::pair<std::string, std::string>>> NegotiateV4l2InputOptions(
    const std::string& nodePath, const std::string& videoSize, const std::string& frameRate) {
  IV4l2System& system = Platform().V4l2();
  const int fd = system.Open(nodePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::vector<V4l2FormatOffer> offers = EnumerateV4l2Modes(system, fd);
  v4l2_format current{};
  current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  const bool haveCurrent = system.Ioctl(fd, VIDIOC_G_FMT, &current) == 0;
  // The node is closed before the choice is made, so this negotiation no longer holds it open when
  // FFmpeg opens the camera.
  system.Close(fd);
  // Only what FFmpeg's input can take.
  std::erase_if(offers, [](const V4l2FormatOffer& offer) { return InputFormatName(offer.pixelFormat) == nullptr; });

  // If VIDIOC_G_FMT failed and no size is asked, width and height stay 0 and the check below
  // yields nullopt.
  int width = haveCurrent ? static_cast<int>(current.fmt.pix.width) : 0;
  int height = haveCurrent ? static_cast<int>(current.fmt.pix.height) : 0;
  // Takes "640x480" or a named size such as "vga". A size that does not parse ends negotiation,
  // and the caller then opens the camera without options.
  if (!videoSize.empty() && av_parse_video_size(&width, &height, videoSize.c_str()) < 0) return std::nullopt;
  V4l2Interval interval = DefaultInterval;
  AVRational rate{};
  if (!frameRate.empty()) {
    if (av_parse_video_rate(&rate, frameRate.c_str()) < 0) return std::nullopt;
    // A rate is frames per second and an interval is seconds per frame, so the two parts swap:
    // "30000/1001" becomes the interval 1001/30000.
    interval = {static_cast<uint32_t>(rate.den), static_cast<uint32_t>(rate.num)};
  }
  if (width <= 0 || height <= 0) return std::nullopt;
  const std::optional<V4l2Mode> mode =
      ChooseV4l2Mode(offers, static_cast<uint32_t>(width), static_cast<uint32_t>(height), interval);
  // Also reached when every offer was erased above.
  if (!mode) return std::nullopt;
  return V4l2InputOptions(*mode);
}
