/*
 * Drives one V4L2 capture node. Open checks that the node streams video, lists the modes it offers
 * and adopts its current one. While idle, AcceptFormat and SetSequenceSetup renegotiate size and
 * rate through ApplyMode, which sets the format and interval and then reads back what the node
 * took. StartSequenceNoFile maps and queues the buffers, starts streaming and runs CaptureLoop on
 * a thread that dequeues each filled buffer, converts and delivers it, then requeues it. An
 * eventfd wakes that thread for shutdown, and the destructor joins it before stopping the stream
 * and unmapping.
 */
#include "platform/linux/v4l2_capture_driver.h"

#include "platform/v4l2_system.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Asked of REQBUFS; the driver may grant another count, which MapBuffers takes as given.
constexpr unsigned RequestedBufferCount = 4;
constexpr uint32_t MicrosPerSecond = 1000000;

int OpenNode(IV4l2System& system, const std::string& nodePath) {
  return system.Open(nodePath, O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// Uses the node's own capabilities when the device reports them separately from the whole
// device's.
uint32_t DeviceCaps(const v4l2_capability& caps) {
  return caps.capabilities & V4L2_CAP_DEVICE_CAPS ? caps.device_caps : caps.capabilities;
}

int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Seconds and nanoseconds become one microsecond count: 3 s and 250000000 ns give 3250000.
  return static_cast<int64_t>(now.tv_sec) * MicrosPerSecond + now.tv_nsec / 1000;
}

}  // namespace

bool V4l2CaptureDriver::Describe(IV4l2System& system, const std::string& nodePath, std::string* cardName,
                                 std::string* version) {
  const int fd = OpenNode(system, nodePath);
  if (fd < 0) return false;
  v4l2_capability caps{};
  const bool ok = system.Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                  (DeviceCaps(caps) & V4L2_CAP_VIDEO_CAPTURE) != 0;
  system.Close(fd);
  if (!ok) return false;
  *cardName = std::string(reinterpret_cast<const char*>(caps.card),
                          strnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card));
  // The version packs major, minor and patch into bytes: 0x050F03 reads as "5.15.3".
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u", caps.version >> 16 & 0xff, caps.version >> 8 & 0xff,
                caps.version & 0xff);
  *version = text;
  return true;
}

std::unique_ptr<V4l2CaptureDriver> V4l2CaptureDriver::Open(IV4l2System& system, const std::string& nodePath) {
  const int fd = OpenNode(system, nodePath);
  if (fd < 0) return nullptr;
  // From here the driver owns fd, so every early return below closes it through the destructor.
  std::unique_ptr<V4l2CaptureDriver> driver(new V4l2CaptureDriver(system, fd, nodePath));
  v4l2_capability caps{};
  if (system.Ioctl(fd, VIDIOC_QUERYCAP, &caps) != 0) return nullptr;
  const uint32_t deviceCaps = DeviceCaps(caps);
  if (!(deviceCaps & V4L2_CAP_VIDEO_CAPTURE) || !(deviceCaps & V4L2_CAP_STREAMING)) return nullptr;
  driver->offers_ = EnumerateV4l2Modes(system, fd);
  // A failed eventfd, no usable format, or a current mode that can be neither adopted nor replaced
  // refuses the node.
  if (driver->wakeFd_ < 0 || driver->offers_.empty() || !driver->ReadCurrentMode()) return nullptr;
  return driver;
}

V4l2CaptureDriver::V4l2CaptureDriver(IV4l2System& system, int fd, std::string nodePath)
    : system_(system), fd_(fd), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), nodePath_(std::move(nodePath)) {}

V4l2CaptureDriver::~V4l2CaptureDriver() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    thread_.join();
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    system_.Ioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  UnmapBuffers();
  if (wakeFd_ >= 0) close(wakeFd_);
  system_.Close(fd_);
}

// The node's current format when this program can use it, else the best mode at its size.
bool V4l2CaptureDriver::ReadCurrentMode() {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (system_.Ioctl(fd_, VIDIOC_G_FMT, &format) != 0) return false;
  // The current size becomes the asked size, so later rate changes renegotiate at it.
  askedWidth_ = format.fmt.pix.width;
  askedHeight_ = format.fmt.pix.height;
  // Read before TakeFormat, so parms_ carries the node's real interval whether the current format
  // is kept or replaced.
  ReadFrameInterval();
  if (TakeFormat(format)) return true;
  return ApplyMode(askedWidth_, askedHeight_, parms_.dwRequestMicroSecPerFrame);
}

bool V4l2CaptureDriver::TakeFormat(const v4l2_format& format) {
  const v4l2_pix_format& pix = format.fmt.pix;
  // Zero sizes and formats of the Unusable kind are refused, and layout_ and header_ stay as they
  // were.
  if (V4l2FormatKindOf(pix.pixelformat) == V4l2FormatKind::Unusable || pix.width == 0 || pix.height == 0) {
    return false;
  }
  // The format comes from G_FMT or from S_FMT after the driver adjusted it, so the layout uses the
  // driver's stride and image size.
  layout_ = {pix.pixelformat, pix.width, pix.height, pix.bytesperline};
  header_ = DeliveredHeader(layout_, pix.sizeimage);
  return true;
}

// The interval the node really runs at, which may differ from the one asked.
void V4l2CaptureDriver::ReadFrameInterval() {
  v4l2_streamparm streamParm{};
  streamParm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (system_.Ioctl(fd_, VIDIOC_G_PARM, &streamParm) != 0) return;
  const v4l2_fract& interval = streamParm.parm.capture.timeperframe;
  if (const uint32_t micros = MicrosOfInterval({interval.numerator, interval.denominator})) {
    parms_.dwRequestMicroSecPerFrame = micros;
  }
}

bool V4l2CaptureDriver::ApplyMode(uint32_t width, uint32_t height, uint32_t microSecPerFrame) {
  // For example, 40000 µs per frame reduces by the gcd to 1/25 s.
  const V4l2Interval asked = IntervalOfMicros(microSecPerFrame);
  const std::optional<V4l2Mode> mode = ChooseV4l2Mode(offers_, width, height, asked);
  if (!mode) return false;
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = mode->width;
  format.fmt.pix.height = mode->height;
  format.fmt.pix.pixelformat = mode->pixelFormat;
  format.fmt.pix.field = V4L2_FIELD_NONE;
  // S_FMT writes back the format the driver accepted, and TakeFormat adopts that.
  if (system_.Ioctl(fd_, VIDIOC_S_FMT, &format) != 0 || !TakeFormat(format)) return false;

  v4l2_streamparm streamParm{};
  streamParm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (system_.Ioctl(fd_, VIDIOC_G_PARM, &streamParm) == 0 &&
      (streamParm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
    // A size that names no interval yields numerator 0 and falls back to the asked interval;
    // S_PARM's result is ignored because ReadFrameInterval reads back what the node settled on.
    const V4l2Interval interval = mode->interval.numerator ? mode->interval : asked;
    streamParm.parm.capture.timeperframe = {interval.numerator, interval.denominator};
    system_.Ioctl(fd_, VIDIOC_S_PARM, &streamParm);
  }
  // Stored as asked first; ReadFrameInterval overwrites it only when the node reports a nonzero
  // interval.
  parms_.dwRequestMicroSecPerFrame = microSecPerFrame;
  ReadFrameInterval();
  return true;
}

bool V4l2CaptureDriver::AcceptFormat(BITMAPINFOHEADER& header) {
  // The format is fixed while the capture thread runs.
  if (thread_.joinable()) return false;
  askedWidth_ = static_cast<uint32_t>(header.biWidth);
  askedHeight_ = static_cast<uint32_t>(header.biHeight);
  if (!ApplyMode(askedWidth_, askedHeight_, parms_.dwRequestMicroSecPerFrame)) return false;
  // The caller's header is replaced by what the node will deliver, which may differ in size from
  // the one asked.
  header = header_;
  return true;
}

bool V4l2CaptureDriver::SetSequenceSetup(const CAPTUREPARMS& parms) {
  // The base class checks and stores the parameters before the mode is renegotiated.
  if (thread_.joinable() || !CaptureDriverBase::SetSequenceSetup(parms)) return false;
  // The rate can change which format reaches it at the asked size.
  return ApplyMode(askedWidth_, askedHeight_, parms.dwRequestMicroSecPerFrame);
}

bool V4l2CaptureDriver::MapBuffers() {
  v4l2_requestbuffers request{};
  request.count = RequestedBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  // A grant of zero buffers cannot stream.
  if (system_.Ioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return false;
  for (unsigned index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (system_.Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) return false;
    void* start = system_.Mmap(buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
    if (start == MAP_FAILED) return false;
    // Pushed in index order, so buffers_[i] is the driver's buffer i, which DeliverBuffer relies
    // on.
    buffers_.push_back({start, buffer.length});
    // Queued at once so the driver can fill it as soon as streaming starts; on any failure the
    // caller unmaps whatever was mapped.
    if (system_.Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return false;
  }
  return true;
}

void V4l2CaptureDriver::UnmapBuffers() {
  for (const MappedBuffer& buffer : buffers_) system_.Munmap(buffer.start, buffer.length);
  buffers_.clear();
}

bool V4l2CaptureDriver::StartSequenceNoFile() {
  if (thread_.joinable()) return false;
  if (!MapBuffers()) {
    UnmapBuffers();
    return false;
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  // Taken just before STREAMON; every frame time is measured from it.
  streamStartMicros_ = MonotonicMicros();
  if (system_.Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
    UnmapBuffers();
    return false;
  }
  // The thread uses this object's members; the destructor joins it before any of them is torn
  // down.
  thread_ = std::thread([this] { CaptureLoop(); });
  return true;
}

void V4l2CaptureDriver::DeliverBuffer(const v4l2_buffer& buffer) {
  size_t size = 0;
  // bytesused is capped at the mapped length, so conversion reads no more than was mapped;
  // converted_ is reused as the conversion target across frames.
  const uint8_t* data = ConvertV4l2Frame(layout_, static_cast<const uint8_t*>(buffers_[buffer.index].start),
                                         std::min<size_t>(buffer.bytesused, buffers_[buffer.index].length),
                                         converted_, &size);
  if (!data) return;  // a short frame cannot be shown

  // The driver's own time of the frame when it keeps the monotonic clock, else the arrival.
  const bool driverTime = (buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC &&
                          (buffer.timestamp.tv_sec || buffer.timestamp.tv_usec);
  const int64_t frameMicros = driverTime ? static_cast<int64_t>(buffer.timestamp.tv_sec) * MicrosPerSecond +
                                               buffer.timestamp.tv_usec
                                         : MonotonicMicros();
  VIDEOHDR frame;
  frame.lpData = data;
  frame.dwBufferLength = static_cast<uint32_t>(size);
  frame.dwBytesUsed = static_cast<uint32_t>(size);
  // Milliseconds since streaming began, clamped at 0: a frame stamped 2500000 µs after
  // streamStartMicros_ gets 2500.
  frame.dwTimeCaptured = static_cast<uint32_t>(std::max<int64_t>(0, frameMicros - streamStartMicros_) / 1000);
  DeliverFrame(frame);
}

void V4l2CaptureDriver::End(int error) {
  DeliverEnd(nodePath_ + ": " + std::strerror(error));
}

void V4l2CaptureDriver::CaptureLoop() {
  // Entry 0 is the camera node, entry 1 the wake eventfd.
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  for (;;) {
    // No timeout: only a frame, an error or the destructor's wake write returns from the wait.
    if (system_.Poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return End(errno);
    }
    // A wake ends the loop without the end callback, because the destructor caused it.
    if (fds[1].revents) return;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return End(ENODEV);  // the node went away
    if (!(fds[0].revents & POLLIN)) continue;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (system_.Ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
      // The node is non-blocking, so EAGAIN means no buffer was ready yet.
      if (errno == EAGAIN) continue;
      return End(errno);
    }
    // Buffers the driver marked as errored, or whose index is outside the mapped set, are not
    // delivered, yet they are still requeued so the pool keeps its size.
    if (buffer.index < buffers_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) DeliverBuffer(buffer);
    if (system_.Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return End(errno);
  }
}
