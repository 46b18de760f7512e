#include "platform/linux/v4l2_capture_driver.h"

#include "platform/linux/v4l2_pixel_formats.h"

#include <linux/videodev2.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <utility>

namespace {

constexpr unsigned RequestedBufferCount = 4;

int Ioctl(int fd, unsigned long request, void* argument) {
  int result;
  do {
    result = ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

int OpenNode(const std::string& nodePath) {
  return open(nodePath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

uint32_t DeviceCaps(const v4l2_capability& caps) {
  return caps.capabilities & V4L2_CAP_DEVICE_CAPS ? caps.device_caps : caps.capabilities;
}

// Bytes of one packed row, or 0 for planar and compressed formats.
uint32_t PackedRowBytes(const BITMAPINFOHEADER& header) {
  const bool packed = header.biCompression == BI_RGB ||
                      header.biCompression == MakeFourCC('Y', 'U', 'Y', '2') ||
                      header.biCompression == MakeFourCC('U', 'Y', 'V', 'Y');
  return packed ? static_cast<uint32_t>(header.biWidth) * header.biBitCount / 8 : 0;
}

}  // namespace

bool V4l2CaptureDriver::Describe(const std::string& nodePath, std::string* cardName,
                                 std::string* version) {
  const int fd = OpenNode(nodePath);
  if (fd < 0) return false;
  v4l2_capability caps{};
  const bool ok = Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0 &&
                  (DeviceCaps(caps) & V4L2_CAP_VIDEO_CAPTURE) != 0;
  close(fd);
  if (!ok) return false;
  *cardName = reinterpret_cast<const char*>(caps.card);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u", caps.version >> 16 & 0xff, caps.version >> 8 & 0xff,
                caps.version & 0xff);
  *version = text;
  return true;
}

std::unique_ptr<V4l2CaptureDriver> V4l2CaptureDriver::Open(const std::string& nodePath) {
  const int fd = OpenNode(nodePath);
  if (fd < 0) return nullptr;
  std::unique_ptr<V4l2CaptureDriver> driver(new V4l2CaptureDriver(fd));
  v4l2_capability caps{};
  if (Ioctl(fd, VIDIOC_QUERYCAP, &caps) != 0) return nullptr;
  const uint32_t deviceCaps = DeviceCaps(caps);
  if (!(deviceCaps & V4L2_CAP_VIDEO_CAPTURE) || !(deviceCaps & V4L2_CAP_STREAMING)) return nullptr;
  if (driver->wakeFd_ < 0 || !driver->ReadCurrentFormat()) return nullptr;
  return driver;
}

V4l2CaptureDriver::V4l2CaptureDriver(int fd)
    : fd_(fd), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

V4l2CaptureDriver::~V4l2CaptureDriver() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    (void)!write(wakeFd_, &one, sizeof one);
    thread_.join();
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Ioctl(fd_, VIDIOC_STREAMOFF, &type);
  }
  UnmapBuffers();
  if (wakeFd_ >= 0) close(wakeFd_);
  close(fd_);
}

bool V4l2CaptureDriver::ReadCurrentFormat() {
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd_, VIDIOC_G_FMT, &format) != 0) return false;
  const v4l2_pix_format& pix = format.fmt.pix;
  const V4l2HeaderFormat headerFormat = V4l2ToHeaderFormat(pix.pixelformat);
  header_ = BITMAPINFOHEADER{};
  header_.biWidth = static_cast<int32_t>(pix.width);
  header_.biHeight = static_cast<int32_t>(pix.height);
  header_.biBitCount = headerFormat.bitCount;
  header_.biCompression = headerFormat.compression;
  header_.biSizeImage = pix.sizeimage;
  pixelFormat_ = pix.pixelformat;
  bytesPerLine_ = pix.bytesperline;
  swapRedBlue_ = headerFormat.swapRedBlue;
  return true;
}

bool V4l2CaptureDriver::AcceptFormat(BITMAPINFOHEADER& header) {
  if (thread_.joinable()) return false;
  for (const uint32_t pixelFormat : HeaderToV4l2Formats(header)) {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<uint32_t>(header.biWidth);
    format.fmt.pix.height = static_cast<uint32_t>(header.biHeight);
    format.fmt.pix.pixelformat = pixelFormat;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    if (Ioctl(fd_, VIDIOC_S_FMT, &format) != 0) continue;
    // A node that adjusts the size or the layout cannot deliver this header.
    if (format.fmt.pix.pixelformat != pixelFormat ||
        format.fmt.pix.width != static_cast<uint32_t>(header.biWidth) ||
        format.fmt.pix.height != static_cast<uint32_t>(header.biHeight)) {
      continue;
    }
    pixelFormat_ = pixelFormat;
    bytesPerLine_ = format.fmt.pix.bytesperline;
    swapRedBlue_ = V4l2ToHeaderFormat(pixelFormat).swapRedBlue;
    const uint32_t rowBytes = PackedRowBytes(header);
    header.biSizeImage = rowBytes ? rowBytes * static_cast<uint32_t>(header.biHeight)
                                  : format.fmt.pix.sizeimage;
    return true;
  }
  return false;
}

bool V4l2CaptureDriver::SetSequenceSetup(const CAPTUREPARMS& parms) {
  if (!CaptureDriverBase::SetSequenceSetup(parms)) return false;
  v4l2_streamparm streamParm{};
  streamParm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd_, VIDIOC_G_PARM, &streamParm) != 0 ||
      !(streamParm.parm.capture.capability & V4L2_CAP_TIMEPERFRAME)) {
    return true;  // the node runs at its own fixed rate
  }
  const uint32_t divisor = std::gcd(parms.dwRequestMicroSecPerFrame, 1000000u);
  streamParm.parm.capture.timeperframe.numerator = parms.dwRequestMicroSecPerFrame / divisor;
  streamParm.parm.capture.timeperframe.denominator = 1000000u / divisor;
  return Ioctl(fd_, VIDIOC_S_PARM, &streamParm) == 0;
}

bool V4l2CaptureDriver::MapBuffers() {
  v4l2_requestbuffers request{};
  request.count = RequestedBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (Ioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) return false;
  for (unsigned index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    if (Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0) return false;
    void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
    if (start == MAP_FAILED) return false;
    buffers_.push_back({start, buffer.length});
    if (Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return false;
  }
  return true;
}

void V4l2CaptureDriver::UnmapBuffers() {
  for (const MappedBuffer& buffer : buffers_) munmap(buffer.start, buffer.length);
  buffers_.clear();
}

bool V4l2CaptureDriver::StartSequenceNoFile() {
  if (thread_.joinable()) return false;
  if (!MapBuffers()) {
    UnmapBuffers();
    return false;
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd_, VIDIOC_STREAMON, &type) != 0) {
    UnmapBuffers();
    return false;
  }
  thread_ = std::thread([this] { CaptureLoop(); });
  return true;
}

void V4l2CaptureDriver::DeliverBuffer(unsigned index, uint32_t bytesUsed, uint32_t milliseconds) {
  const auto* data = static_cast<const uint8_t*>(buffers_[index].start);
  const uint32_t rowBytes = PackedRowBytes(header_);
  const uint32_t height = static_cast<uint32_t>(header_.biHeight);
  const uint32_t stride = std::max(bytesPerLine_, rowBytes);

  // Frames go out as the header describes them: rows without padding, blue before red.
  if (rowBytes && (stride > rowBytes || swapRedBlue_) && bytesUsed >= stride * (height - 1) + rowBytes) {
    converted_.resize(static_cast<size_t>(rowBytes) * height);
    for (uint32_t row = 0; row < height; ++row) {
      uint8_t* target = converted_.data() + static_cast<size_t>(row) * rowBytes;
      std::memcpy(target, data + static_cast<size_t>(row) * stride, rowBytes);
      if (swapRedBlue_) {
        for (uint32_t x = 0; x + 2 < rowBytes; x += 3) std::swap(target[x], target[x + 2]);
      }
    }
    data = converted_.data();
    bytesUsed = static_cast<uint32_t>(converted_.size());
  }

  VIDEOHDR frame;
  frame.lpData = data;
  frame.dwBufferLength = bytesUsed;
  frame.dwBytesUsed = bytesUsed;
  frame.dwTimeCaptured = milliseconds;
  DeliverFrame(frame);
}

void V4l2CaptureDriver::CaptureLoop() {
  const auto start = std::chrono::steady_clock::now();
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return DeliverEnd();
    }
    if (fds[1].revents) return;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return DeliverEnd();  // the node went away
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd_, VIDIOC_DQBUF, &buffer) != 0) {
      if (errno == EAGAIN) continue;
      return DeliverEnd();  // ENODEV and other errors end the capture
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    if (buffer.index < buffers_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR)) {
      DeliverBuffer(buffer.index, buffer.bytesused, static_cast<uint32_t>(elapsed.count()));
    }
    if (Ioctl(fd_, VIDIOC_QBUF, &buffer) != 0) return DeliverEnd();
  }
}
