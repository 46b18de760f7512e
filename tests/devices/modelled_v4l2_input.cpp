/*
 * A capture input format whose entries reach the camera only through Platform().V4l2(), registered
 * as video4linux2. ReadHeader records the three option strings, sets the pixel format and frame
 * interval, maps and queues the buffers, and starts streaming. ReadPacket dequeues one filled
 * buffer, copies it into the packet and queues it again. ReadClose stops streaming, unmaps the
 * buffers and closes the descriptor. The options of each opening are kept in a mutex-guarded
 * global that LastModelledV4l2Opening returns.
 */
#include "tests/devices/modelled_v4l2_input.h"

#include "devices/capture_input_format.h"
#include "platform/platform_services.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// The count asked for in VIDIOC_REQBUFS; the count the driver writes back decides how many buffers
// are mapped.
constexpr unsigned BufferCount = 4;

// The field order matters: the AVClass pointer comes first for the option system, and the three
// strings sit at the offsets the Options table names. buffers is null until streaming is set up.
struct ModelledV4l2Record {
  const AVClass* klass;
  char* input_format;
  char* video_size;
  char* framerate;
  int fd;
  std::vector<std::pair<void*, size_t>>* buffers;
};

std::mutex openingMutex;
ModelledV4l2Opening lastOpening;

ModelledV4l2Record* Record(AVFormatContext* context) { return static_cast<ModelledV4l2Record*>(context->priv_data); }

std::string Text(const char* value) { return value ? value : ""; }

// Also the failure path of ReadHeader, so it works on a half-opened record: without buffers it
// only closes the descriptor.
int ReadClose(AVFormatContext* context) {
  ModelledV4l2Record* record = Record(context);
  IV4l2System& system = Platform().V4l2();
  if (record->buffers) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    system.Ioctl(record->fd, VIDIOC_STREAMOFF, &type);
    for (const auto& [start, length] : *record->buffers) system.Munmap(start, length);
    delete record->buffers;
    record->buffers = nullptr;
  }
  if (record->fd > 0) system.Close(record->fd);
  // With fd at 0, a second ReadClose closes nothing.
  record->fd = 0;
  return 0;
}

int ReadHeader(AVFormatContext* context) {
  ModelledV4l2Record* record = Record(context);
  {
    std::lock_guard lock(openingMutex);
    // Recorded before any check, so LastModelledV4l2Opening also sees an opening that is refused.
    lastOpening = {Text(record->input_format), Text(record->video_size), Text(record->framerate)};
  }
  const bool mjpeg = Text(record->input_format) == "mjpeg";
  // Only "mjpeg" and "yuyv422" are taken; any other or missing input_format is EINVAL before the
  // device is opened.
  if (!mjpeg && Text(record->input_format) != "yuyv422") return AVERROR(EINVAL);
  int width = 0, height = 0;
  AVRational rate{};
  // video_size takes forms such as "1280x720", and framerate a number or a fraction, so "30"
  // parses to 30/1.
  if (av_parse_video_size(&width, &height, Text(record->video_size).c_str()) < 0 ||
      av_parse_video_rate(&rate, Text(record->framerate).c_str()) < 0)
    return AVERROR(EINVAL);

  IV4l2System& system = Platform().V4l2();
  record->fd = system.Open(context->url, O_RDWR | O_NONBLOCK);
  if (record->fd < 0) return AVERROR(errno);
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix = {static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                    mjpeg ? V4L2_PIX_FMT_MJPEG : V4L2_PIX_FMT_YUYV};
  v4l2_streamparm parm{};
  parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // timeperframe is the rate turned over: 30/1 frames a second becomes 1/30 s, and "1000/33"
  // becomes 33/1000.
  parm.parm.capture.timeperframe = {static_cast<uint32_t>(rate.den), static_cast<uint32_t>(rate.num)};
  v4l2_requestbuffers request{};
  request.count = BufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  // Stops at the first refused ioctl; ReadClose then closes the descriptor and the caller gets
  // EIO.
  if (system.Ioctl(record->fd, VIDIOC_S_FMT, &format) != 0 || system.Ioctl(record->fd, VIDIOC_S_PARM, &parm) != 0 ||
      system.Ioctl(record->fd, VIDIOC_REQBUFS, &request) != 0)
    return ReadClose(context), AVERROR(EIO);
  record->buffers = new std::vector<std::pair<void*, size_t>>;
  // QUERYBUF gives each buffer's length and offset for mmap, then QBUF hands the buffer to the
  // driver to fill.
  for (unsigned index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    system.Ioctl(record->fd, VIDIOC_QUERYBUF, &buffer);
    record->buffers->emplace_back(system.Mmap(buffer.length, PROT_READ, MAP_SHARED, record->fd, buffer.m.offset),
                                  buffer.length);
    system.Ioctl(record->fd, VIDIOC_QBUF, &buffer);
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  system.Ioctl(record->fd, VIDIOC_STREAMON, &type);

  AVStream* stream = avformat_new_stream(context, nullptr);
  stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
  stream->codecpar->codec_id = mjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_RAWVIDEO;
  stream->codecpar->format = mjpeg ? AV_PIX_FMT_NONE : AV_PIX_FMT_YUYV422;
  // The size is read from the format after S_FMT, so if the driver adjusted the size, the stream
  // reports the size it answered with.
  stream->codecpar->width = static_cast<int>(format.fmt.pix.width);
  stream->codecpar->height = static_cast<int>(format.fmt.pix.height);
  // A microsecond time base, matching the packet times built from the buffer timestamps.
  stream->time_base = {1, 1000000};
  // The rate is read back from the driver's timeperframe and turned over again, so 1/30 gives
  // 30/1.
  stream->avg_frame_rate = stream->r_frame_rate = {static_cast<int>(parm.parm.capture.timeperframe.denominator),
                                                   static_cast<int>(parm.parm.capture.timeperframe.numerator)};
  return 0;
}

int ReadPacket(AVFormatContext* context, AVPacket* packet) {
  ModelledV4l2Record* record = Record(context);
  IV4l2System& system = Platform().V4l2();
  pollfd ready{record->fd, POLLIN, 0};
  // Waits at most 100 ms; a timeout or a failed poll is EAGAIN, which callers retry.
  if (system.Poll(&ready, 1, 100) <= 0) return AVERROR(EAGAIN);
  v4l2_buffer buffer{};
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  if (system.Ioctl(record->fd, VIDIOC_DQBUF, &buffer) != 0) return errno == EAGAIN ? AVERROR(EAGAIN) : AVERROR(EIO);
  // A buffer with no bytes, or a failed packet allocation, still goes back to the driver but
  // yields EAGAIN.
  int result = AVERROR(EAGAIN);  // an empty frame carries nothing
  if (buffer.bytesused > 0 && av_new_packet(packet, static_cast<int>(buffer.bytesused)) == 0) {
    std::memcpy(packet->data, (*record->buffers)[buffer.index].first, buffer.bytesused);
    // In microseconds: tv_sec 2 and tv_usec 500 give 2000500.
    packet->pts = packet->dts = static_cast<int64_t>(buffer.timestamp.tv_sec) * 1000000 + buffer.timestamp.tv_usec;
    result = 0;
  }
  // Queued again after the copy, so the driver keeps every mapped buffer in rotation.
  system.Ioctl(record->fd, VIDIOC_QBUF, &buffer);
  return result;
}

// Strings with no default, set only when a caller passes them; av_opt_free releases them.
const AVOption Options[] = {
    {"input_format", "", offsetof(ModelledV4l2Record, input_format), AV_OPT_TYPE_STRING, {.str = nullptr}, 0, 0, AV_OPT_FLAG_DECODING_PARAM},
    {"video_size", "", offsetof(ModelledV4l2Record, video_size), AV_OPT_TYPE_STRING, {.str = nullptr}, 0, 0, AV_OPT_FLAG_DECODING_PARAM},
    {"framerate", "", offsetof(ModelledV4l2Record, framerate), AV_OPT_TYPE_STRING, {.str = nullptr}, 0, 0, AV_OPT_FLAG_DECODING_PARAM},
    {nullptr},
};

const AVClass ModelledV4l2Class = {
    .class_name = "modelled V4L2 indev",
    .item_name = av_default_item_name,
    .option = Options,
    .version = LIBAVUTIL_VERSION_INT,
};

}  // namespace

// Registers with ModelledV4l2Record as the private record and the three functions above as the
// format's entries.
void RegisterModelledV4l2Input() {
  RegisterCaptureInputFormat<ModelledV4l2Record>("video4linux2", "V4L2 input modelled for tests", &ModelledV4l2Class,
                                                 ReadHeader, ReadPacket, ReadClose);
}

// A copy taken under the lock; before any opening, all three fields are empty.
ModelledV4l2Opening LastModelledV4l2Opening() {
  std::lock_guard lock(openingMutex);
  return lastOpening;
}
