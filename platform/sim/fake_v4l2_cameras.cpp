/*
 * Simulates V4L2 camera nodes in memory. FakeV4l2System keeps the plugged nodes by node number,
 * hands out eventfd descriptors as open handles, and answers the open, ioctl, mmap and poll calls
 * that a capture loop makes. Each Node holds its camera's format, rate and control values, shared
 * by all handles opened on it; each Handle holds its own buffers, queue and stream clock. Frames
 * are made at dequeue time from the stream's start time and rate. A node can vanish after a number
 * of frames and come back after a delay, which is seen through NodeWatch or NodePaths. One mutex
 * guards all of this state, and the *Locked methods expect it to be held.
 */
#include "platform/sim/fake_v4l2_cameras.h"

#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>

namespace {

// VIDIOC_REQBUFS cuts any larger requested count down to this.
constexpr unsigned MaxBuffers = 8;
// QUERYBUF reports index times this as the mmap offset, and Mmap divides the offset back. For
// example, buffer 2 gets offset 33554432, which maps back to index 2.
constexpr off_t BufferOffsetStep = 1 << 24;  // where QUERYBUF places each buffer for mmap
constexpr uint8_t PaddingByte = 0xEE;        // what a reader that ignores the stride would show

// Uses the same clock that the V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC flag on dequeued buffers
// promises.
int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// These formats carry their chroma after the luma plane in the same buffer, so DescribeLayout and
// FillRaw add a half-height chroma area for them.
bool IsPlanarNodeFormat(uint32_t pixelFormat) {
  return pixelFormat == V4L2_PIX_FMT_YUV420 || pixelFormat == V4L2_PIX_FMT_YVU420 ||
         pixelFormat == V4L2_PIX_FMT_NV12 || pixelFormat == V4L2_PIX_FMT_NV21;
}

// Zero marks a compressed format; DescribeLayout and Dequeue use it to choose the compressed path.
// For planar formats the value covers only the luma plane, so NV12 gets 1.
uint32_t BytesPerPixel(uint32_t pixelFormat) {
  switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_RGB565: return 2;
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24: return 3;
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_BGR32: return 4;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
    case V4L2_PIX_FMT_H264: return 0;
    default: return 1;  // planar and grey: the luma plane
  }
}

// Fills the layout V4L2 gives a format at a size, padding included.
void DescribeLayout(v4l2_pix_format& pix, uint32_t rowPadding) {
  // For YUYV at 640x480 with no padding: bytesperline 1280 and sizeimage 614400. For NV12 at
  // 640x480: 640 per line, 307200 for luma plus 640*240 for chroma, giving 460800. An odd height
  // such as 481 rounds up to 241 chroma rows.
  const uint32_t bytes = BytesPerPixel(pix.pixelformat);
  pix.field = V4L2_FIELD_NONE;
  if (bytes == 0) {
    pix.bytesperline = 0;
    // Compressed sizes are bounded only by this guess, for example 4147200 at 1920x1080; Dequeue
    // truncates a longer payload to it.
    pix.sizeimage = pix.width * pix.height * 2;  // room for any compressed frame
    return;
  }
  pix.bytesperline = pix.width * bytes + rowPadding;
  pix.sizeimage = pix.bytesperline * pix.height;
  if (IsPlanarNodeFormat(pix.pixelformat)) pix.sizeimage += pix.bytesperline * ((pix.height + 1) / 2);
}

// A picture that moves: a luma ramp across the frame that shifts with the frame number.
uint8_t Luma(uint32_t x, uint32_t frame) { return static_cast<uint8_t>(16 + (x / 4 + frame * 6) % 220); }

// `lumaOffset` is how far the brightness control stands from its default.
void FillRaw(const v4l2_pix_format& pix, uint32_t frame, int lumaOffset, uint8_t* data) {
  // Filling the whole image first leaves the row padding, and any byte no pixel writes, at
  // PaddingByte.
  std::memset(data, PaddingByte, pix.sizeimage);
  const uint32_t bytes = BytesPerPixel(pix.pixelformat);
  for (uint32_t y = 0; y < pix.height; ++y) {
    uint8_t* row = data + static_cast<size_t>(y) * pix.bytesperline;
    for (uint32_t x = 0; x < pix.width; ++x) {
      // The brightness offset can push the ramp past the video range, so the result is clamped
      // back to 16..235.
      const auto luma = static_cast<uint8_t>(std::clamp(Luma(x, frame) + lumaOffset, 16, 235));
      uint8_t* pixel = row + static_cast<size_t>(x) * bytes;
      switch (pix.pixelformat) {
        // Every pixel writes its own luma plus a neutral chroma byte, so both the U and V slots of
        // each pair end up at 128.
        case V4L2_PIX_FMT_YUYV: pixel[0] = luma; pixel[1] = 128; break;
        case V4L2_PIX_FMT_UYVY: pixel[0] = 128; pixel[1] = luma; break;
        case V4L2_PIX_FMT_RGB565: {
          // Makes grey from luma with 5 red, 6 green and 5 blue bits, stored low byte first. Luma
          // 128 gives 0x8410, written as the bytes 0x10 and 0x84.
          const unsigned value = (luma >> 3) << 11 | (luma >> 2) << 5 | luma >> 3;
          pixel[0] = static_cast<uint8_t>(value);
          pixel[1] = static_cast<uint8_t>(value >> 8);
          break;
        }
        // RGB24, BGR24 and the 32-bit formats get luma in every byte, including the fourth. Grey
        // and the planar luma plane get one byte.
        default: std::fill_n(pixel, bytes, luma);
      }
    }
  }
  if (IsPlanarNodeFormat(pix.pixelformat)) {
    // NV12 and NV21 have one interleaved chroma plane at full stride, 2*ceil(width/2) bytes per
    // row. YUV420 and YVU420 have two planes at half the stride, one after the other. At 640x480
    // that is 240 rows of 320 bytes each, matching the extra that DescribeLayout added.
    uint8_t* chroma = data + static_cast<size_t>(pix.bytesperline) * pix.height;
    const uint32_t rows = (pix.height + 1) / 2;
    const bool interleaved = pix.pixelformat == V4L2_PIX_FMT_NV12 || pix.pixelformat == V4L2_PIX_FMT_NV21;
    const uint32_t stride = interleaved ? pix.bytesperline : pix.bytesperline / 2;
    const uint32_t rowBytes = interleaved ? 2 * ((pix.width + 1) / 2) : (pix.width + 1) / 2;
    for (uint32_t plane = 0; plane < (interleaved ? 1u : 2u); ++plane) {
      for (uint32_t y = 0; y < rows; ++y) std::memset(chroma + (plane * rows + y) * static_cast<size_t>(stride), 128, rowBytes);
    }
  }
}

const FakeControl* FindControl(const std::vector<FakeControl>& controls, uint32_t id) {
  for (const FakeControl& control : controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// Truncates to size-1 bytes and always writes the terminator, so a name that fills the field stays
// terminated.
void CopyName(const std::string& name, char* field, size_t size) {
  std::strncpy(field, name.c_str(), size - 1);
  field[size - 1] = '\0';
}

}  // namespace

// The entries must stay sorted by id, with each control class kept together, because
// QueryControl's NEXT_CTRL walk returns the first listed id above the one asked. The dependent
// controls start inactive under their defaults: the temperature while white balance is automatic,
// absolute exposure under aperture priority, and absolute focus while autofocus is on.
std::vector<FakeControl> FakeCamera::UvcControls() {
  constexpr uint32_t Integer = V4L2_CTRL_TYPE_INTEGER, Boolean = V4L2_CTRL_TYPE_BOOLEAN, Menu = V4L2_CTRL_TYPE_MENU;
  return {
      {V4L2_CID_BRIGHTNESS, Integer, "Brightness", 0, 255, 1, 128, {}, 0, {}},
      {V4L2_CID_CONTRAST, Integer, "Contrast", 0, 255, 1, 32, {}, 0, {}},
      {V4L2_CID_AUTO_WHITE_BALANCE, Boolean, "White Balance, Automatic", 0, 1, 1, 1, {}, 0, {}},
      {V4L2_CID_POWER_LINE_FREQUENCY, Menu, "Power Line Frequency", 0, 2, 1, 2,
       {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}}, 0, {}},
      {V4L2_CID_WHITE_BALANCE_TEMPERATURE, Integer, "White Balance Temperature", 2000, 6500, 10, 4000, {},
       V4L2_CID_AUTO_WHITE_BALANCE, {1}},
      // UVC offers manual and aperture priority only: the menu has holes at 0 and 2.
      {V4L2_CID_EXPOSURE_AUTO, Menu, "Auto Exposure", 0, 3, 1, V4L2_EXPOSURE_APERTURE_PRIORITY,
       {{V4L2_EXPOSURE_MANUAL, "Manual Mode"}, {V4L2_EXPOSURE_APERTURE_PRIORITY, "Aperture Priority Mode"}}, 0, {}},
      {V4L2_CID_EXPOSURE_ABSOLUTE, Integer, "Exposure Time, Absolute", 3, 2047, 1, 250, {}, V4L2_CID_EXPOSURE_AUTO,
       {V4L2_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY}},
      {V4L2_CID_EXPOSURE_AUTO_PRIORITY, Boolean, "Exposure, Dynamic Framerate", 0, 1, 1, 0, {}, 0, {}},
      {V4L2_CID_FOCUS_ABSOLUTE, Integer, "Focus, Absolute", 0, 250, 5, 0, {}, V4L2_CID_FOCUS_AUTO, {1}},
      {V4L2_CID_FOCUS_AUTO, Boolean, "Focus, Automatic Continuous", 0, 1, 1, 1, {}, 0, {}},
  };
}

// NewNode starts it in YUYV at 640x480 and 30 fps. Its 1280x720 YUYV mode offers only 10 and 5
// fps, which exercises the rate fallback in S_FMT.
FakeCamera FakeCamera::UvcWebcam() {
  FakeCamera camera;
  camera.card = "HD Webcam C270";
  camera.formats = {
      {V4L2_PIX_FMT_YUYV, {{640, 480, {30, 15}}, {1280, 720, {10, 5}}}},
      {V4L2_PIX_FMT_MJPEG, {{640, 480, {30, 15}}, {1280, 720, {30, 15}}, {1920, 1080, {30, 15}}}},
  };
  camera.controls = UvcControls();
  return camera;
}

FakeCamera FakeCamera::Nv12Only() {
  FakeCamera camera;
  camera.card = "Integrated Camera";
  camera.formats = {{V4L2_PIX_FMT_NV12, {{640, 480, {30}}, {1280, 720, {30}}}}};
  camera.controls = UvcControls();
  return camera;
}

// Both formats are compressed, so its frames are empty unless compressedFrames holds payloads for
// the current format and size.
FakeCamera FakeCamera::H264AndMjpeg() {
  FakeCamera camera;
  camera.card = "HD Pro Webcam C920";
  const std::vector<FakeFrameSize> sizes = {{640, 480, {30, 15}}, {1280, 720, {30, 15}}, {1920, 1080, {30, 15}}};
  camera.formats = {{V4L2_PIX_FMT_H264, sizes}, {V4L2_PIX_FMT_MJPEG, sizes}};
  camera.controls = UvcControls();
  return camera;
}

// Handles share a Node through shared_ptr, so a handle keeps a valid node after UnplugLocked
// erases it from nodes_. It then sees unplugged set.
struct FakeV4l2System::Node {
  std::string path;
  FakeCamera camera;
  bool unplugged = false;
  // Frames still to deliver before it vanishes; -1: it stays.
  int64_t framesLeft = -1;
  // When set, UnplugLocked adds the node to returning_, to be plugged back after the given delay.
  std::optional<Return> comeBack;
  v4l2_pix_format format{};
  uint32_t framesPerSecond = 0;
  std::map<uint32_t, int64_t> controlValues;  // by id; the camera's, whichever handle set them

  // Puts every control back to its default. Used when a node is created, and on S_FMT for cameras
  // with controlsResetOnFormat.
  void ResetControls() {
    controlValues.clear();
    for (const FakeControl& control : camera.controls) controlValues[control.id] = control.defaultValue;
  }
  bool Inactive(const FakeControl& control) const { return InactiveWith(control, controlValues); }
  // A control is inactive while its auto control's value is one of inactiveWhileAutoIs. The values
  // are passed in, so AccessControls can test against the values a request has written so far. For
  // example, absolute exposure is inactive under aperture priority and active again once the auto
  // control is set to manual.
  static bool InactiveWith(const FakeControl& control, const std::map<uint32_t, int64_t>& values) {
    if (!control.autoControl) return false;
    const auto found = values.find(control.autoControl);
    if (found == values.end()) return false;
    const auto& autoValues = control.inactiveWhileAutoIs;
    return std::find(autoValues.begin(), autoValues.end(), found->second) != autoValues.end();
  }
};

struct FakeV4l2System::Handle {
  std::shared_ptr<Node> node;
  // This eventfd is also the descriptor Open returns. The kernel's poll can watch it, and it
  // becomes readable when UnplugLocked writes to it.
  int wakeFd = -1;  // the handle's descriptor: an eventfd written when the node vanishes
  std::vector<std::vector<uint8_t>> buffers;
  // Buffer indices in the order QBUF queued them; Dequeue fills and returns the front one.
  std::deque<unsigned> queued;
  bool streaming = false;
  int64_t startMicros = 0;
  uint32_t nextFrame = 0;
  // Makes the injected EAGAIN happen once per frame, so the caller's retry of the same frame
  // succeeds.
  bool eagainDone = false;
};

FakeV4l2System::FakeV4l2System() = default;

FakeV4l2System::~FakeV4l2System() {
  for (auto& [fd, handle] : handles_) close(fd);
}

// Each at() throws if the camera lists no formats, no sizes or no rates, so every FakeCamera needs
// at least one of each.
std::shared_ptr<FakeV4l2System::Node> FakeV4l2System::NewNode(int nodeNumber, FakeCamera camera) {
  auto node = std::make_shared<Node>();
  node->path = "/dev/video" + std::to_string(nodeNumber);
  node->camera = std::move(camera);
  // Like a UVC camera, it starts in its first format at its first size and rate.
  const FakeFormat& first = node->camera.formats.at(0);
  node->format.pixelformat = first.pixelFormat;
  node->format.width = first.sizes.at(0).width;
  node->format.height = first.sizes.at(0).height;
  DescribeLayout(node->format, node->camera.rowPadding);
  node->framesPerSecond = first.sizes[0].framesPerSecond.at(0);
  node->ResetControls();
  return node;
}

// The node is built before the lock is taken. A node already at this number is replaced; its
// handles keep their old node, which is not marked unplugged. Bumping changes_ wakes any
// NodeWatch.
void FakeV4l2System::Plug(int nodeNumber, FakeCamera camera) {
  auto node = NewNode(nodeNumber, std::move(camera));
  std::lock_guard lock(mutex_);
  nodes_[nodeNumber] = std::move(node);
  ++changes_;
  changed_.notify_all();
}

void FakeV4l2System::Unplug(int nodeNumber) {
  std::lock_guard lock(mutex_);
  UnplugLocked(nodeNumber);
}

// A number that is not plugged is ignored. Each handle on the node gets 1 written to its eventfd,
// so a reader blocked in Poll wakes and then sees POLLERR.
void FakeV4l2System::UnplugLocked(int nodeNumber) {
  const auto found = nodes_.find(nodeNumber);
  if (found == nodes_.end()) return;
  found->second->unplugged = true;
  for (auto& [fd, handle] : handles_) {
    if (handle->node != found->second) continue;
    const uint64_t one = 1;
    (void)!write(handle->wakeFd, &one, sizeof one);
  }
  if (const auto& comeBack = found->second->comeBack) {
    returning_.push_back({std::chrono::steady_clock::now() + comeBack->after, comeBack->returnNode, comeBack->returning});
  }
  nodes_.erase(found);
  ++changes_;
  changed_.notify_all();
}

// Only arms the countdown. With frames=3, three dequeues deliver and the fourth unplugs the node
// and fails with ENODEV; frames=0 unplugs on the first due dequeue.
void FakeV4l2System::UnplugAfterFrames(int nodeNumber, uint32_t frames, std::optional<Return> comeBack) {
  std::lock_guard lock(mutex_);
  const auto found = nodes_.find(nodeNumber);
  if (found == nodes_.end()) return;
  found->second->framesLeft = frames;
  found->second->comeBack = std::move(comeBack);
}

std::chrono::steady_clock::time_point FakeV4l2System::LastReturn() const {
  std::lock_guard lock(mutex_);
  return lastReturn_;
}

// Plugs in every node whose return is due, and returns the earliest return time still pending.
// Returns nothing when none is left. Returns happen only when NodeWatch::Wait or NodePaths calls
// this.
std::optional<std::chrono::steady_clock::time_point> FakeV4l2System::PlugReturningLocked() {
  const auto now = std::chrono::steady_clock::now();
  std::optional<std::chrono::steady_clock::time_point> next;
  for (auto due = returning_.begin(); due != returning_.end();) {
    if (due->at > now) {
      next = next ? std::min(*next, due->at) : due->at;
      ++due;
      continue;
    }
    nodes_[due->nodeNumber] = NewNode(due->nodeNumber, std::move(due->camera));
    // It came back when it was due, whoever noticed it later.
    lastReturn_ = due->at;
    ++changes_;
    changed_.notify_all();
    due = returning_.erase(due);
  }
  return next;
}

// Wakes when the nodes change, and plugs in the cameras due back meanwhile, as udev would tell
// of a camera that has come back.
class FakeV4l2System::NodeWatch : public IV4l2NodeWatch {
 public:
  // Starts from the current count, so only changes made after the watch is created are reported.
  explicit NodeWatch(FakeV4l2System& system) : system_(system) {
    std::lock_guard lock(system_.mutex_);
    seen_ = system_.changes_;
  }
  // Each pass plugs in due returns before checking changes_. It sleeps until the next return or
  // the deadline, whichever comes first, so a return is noticed at its due time even with no one
  // notifying. It returns false only once the deadline has passed; spurious wakeups just loop.
  bool Wait(std::chrono::milliseconds limit) override {
    std::unique_lock lock(system_.mutex_);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const auto nextReturn = system_.PlugReturningLocked();
      if (system_.changes_ != seen_) {
        seen_ = system_.changes_;
        return true;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      system_.changed_.wait_until(lock, nextReturn ? std::min(*nextReturn, deadline) : deadline);
    }
  }

 private:
  FakeV4l2System& system_;
  uint64_t seen_ = 0;
};

std::unique_ptr<IV4l2NodeWatch> FakeV4l2System::WatchNodes() { return std::make_unique<NodeWatch>(*this); }

// Counts successful opens per path; Close does not lower it, so it counts opens over the whole
// test.
int FakeV4l2System::OpenCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = openCounts_.find(path);
  return found == openCounts_.end() ? 0 : found->second;
}

// The mode recorded at the last STREAMON on this path, or a default Streamed if the path was never
// streamed.
FakeV4l2System::Streamed FakeV4l2System::LastStreamed(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = streamed_.find(path);
  return found == streamed_.end() ? Streamed{} : found->second;
}

// Only plugged nodes are searched. An unplugged path and an unknown id both read as 0.
int64_t FakeV4l2System::ControlValue(const std::string& path, uint32_t id) const {
  std::lock_guard lock(mutex_);
  for (const auto& [number, node] : nodes_) {
    if (node->path != path) continue;
    const auto found = node->controlValues.find(id);
    if (found != node->controlValues.end()) return found->second;
  }
  return 0;
}

// Every accepted write in request order, kept by path, so the list survives an unplug and return.
std::vector<std::pair<uint32_t, int64_t>> FakeV4l2System::ControlWrites(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = controlWrites_.find(path);
  return found == controlWrites_.end() ? std::vector<std::pair<uint32_t, int64_t>>{} : found->second;
}

// Plugs in due returns first, so a caller that polls the node list sees a camera come back without
// a NodeWatch.
std::vector<std::string> FakeV4l2System::NodePaths() {
  std::lock_guard lock(mutex_);
  PlugReturningLocked();
  std::vector<std::string> paths;
  for (const auto& [number, node] : nodes_) paths.push_back(node->path);
  return paths;
}

// Flags are ignored. An injected openError fails every open of that camera. If eventfd fails, its
// errno stands and nothing is counted. An unplugged path gives ENOENT.
int FakeV4l2System::Open(const std::string& path, int) {
  std::lock_guard lock(mutex_);
  for (const auto& [number, node] : nodes_) {
    if (node->path != path) continue;
    if (node->camera.openError) {
      errno = node->camera.openError;
      return -1;
    }
    auto handle = std::make_unique<Handle>();
    handle->node = node;
    handle->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (handle->wakeFd < 0) return -1;
    const int fd = handle->wakeFd;
    handles_[fd] = std::move(handle);
    ++openCounts_[path];
    return fd;
  }
  errno = ENOENT;
  return -1;
}

// Only the handle goes away. The node and its control values stay for other handles and later
// opens.
int FakeV4l2System::Close(int fd) {
  std::lock_guard lock(mutex_);
  const auto found = handles_.find(fd);
  if (found == handles_.end()) {
    errno = EBADF;
    return -1;
  }
  close(fd);
  handles_.erase(found);
  return 0;
}

int FakeV4l2System::Ioctl(int fd, unsigned long request, void* argument) {
  std::lock_guard lock(mutex_);
  const auto found = handles_.find(fd);
  if (found == handles_.end()) {
    errno = EBADF;
    return -1;
  }
  // Once unplugged, every ioctl on a handle still open fails with ENODEV, STREAMOFF included,
  // until the handle is closed.
  if (found->second->node->unplugged) {
    errno = ENODEV;
    return -1;
  }
  return IoctlLocked(*found->second, request, argument);
}

int FakeV4l2System::IoctlLocked(Handle& handle, unsigned long request, void* argument) {
  Node& node = *handle.node;
  const FakeCamera& camera = node.camera;
  const auto findFormat = [&](uint32_t pixelFormat) -> const FakeFormat* {
    for (const FakeFormat& format : camera.formats) {
      if (format.pixelFormat == pixelFormat) return &format;
    }
    return nullptr;
  };
  const auto findSize = [&](uint32_t pixelFormat, uint32_t width, uint32_t height) -> const FakeFrameSize* {
    const FakeFormat* format = findFormat(pixelFormat);
    if (!format) return nullptr;
    for (const FakeFrameSize& size : format->sizes) {
      if (size.width == width && size.height == height) return &size;
    }
    return nullptr;
  };
  const auto fail = [](int error) {
    errno = error;
    return -1;
  };

  switch (request) {
    case VIDIOC_QUERYCAP: {
      auto* caps = static_cast<v4l2_capability*>(argument);
      *caps = {};
      std::strncpy(reinterpret_cast<char*>(caps->driver), "uvcvideo", sizeof caps->driver - 1);
      std::strncpy(reinterpret_cast<char*>(caps->card), camera.card.c_str(), sizeof caps->card - 1);
      std::strncpy(reinterpret_cast<char*>(caps->bus_info), camera.busInfo.c_str(), sizeof caps->bus_info - 1);
      caps->version = 6 << 16 | 1 << 8;
      caps->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
      // capabilities adds V4L2_CAP_DEVICE_CAPS, which tells callers to read device_caps for what
      // this node itself supports.
      caps->capabilities = caps->device_caps | V4L2_CAP_DEVICE_CAPS | V4L2_CAP_META_CAPTURE;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      auto* description = static_cast<v4l2_fmtdesc*>(argument);
      // An index past the end answers EINVAL, which is how a caller's enumeration ends; only
      // pixelformat is filled in.
      if (description->index >= camera.formats.size()) return fail(EINVAL);
      description->pixelformat = camera.formats[description->index].pixelFormat;
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      auto* size = static_cast<v4l2_frmsizeenum*>(argument);
      const FakeFormat* format = findFormat(size->pixel_format);
      if (!format || size->index >= format->sizes.size()) return fail(EINVAL);
      size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
      size->discrete = {format->sizes[size->index].width, format->sizes[size->index].height};
      return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      auto* interval = static_cast<v4l2_frmivalenum*>(argument);
      const FakeFrameSize* size = findSize(interval->pixel_format, interval->width, interval->height);
      if (!size || interval->index >= size->framesPerSecond.size()) return fail(EINVAL);
      interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
      // An interval is seconds per frame, so 30 fps is reported as 1/30.
      interval->discrete = {1, size->framesPerSecond[interval->index]};
      return 0;
    }
    case VIDIOC_G_FMT: {
      auto* format = static_cast<v4l2_format*>(argument);
      // The format belongs to the node, so every handle sees the last S_FMT made through any of
      // them.
      format->fmt.pix = node.format;
      return 0;
    }
    case VIDIOC_S_FMT: {
      if (handle.streaming) return fail(EBUSY);
      auto* format = static_cast<v4l2_format*>(argument);
      v4l2_pix_format& pix = format->fmt.pix;
      // An unknown format becomes the first one; the size becomes the nearest the format has.
      const FakeFormat* chosen = findFormat(pix.pixelformat);
      if (!chosen) chosen = &camera.formats[0];
      // The size nearest in area wins, and ties keep the earlier size. Asking 1280x800 (1024000)
      // against 640x480, 1280x720 and 1920x1080 gives distances 716800, 102400 and 1049600, so
      // 1280x720 is chosen.
      const FakeFrameSize* best = &chosen->sizes[0];
      for (const FakeFrameSize& size : chosen->sizes) {
        const auto distance = [&](const FakeFrameSize& s) {
          return std::abs(static_cast<int64_t>(s.width) * s.height - static_cast<int64_t>(pix.width) * pix.height);
        };
        if (distance(size) < distance(*best)) best = &size;
      }
      // The caller's struct is rewritten with the mode actually chosen, as S_FMT reports it.
      // Buffers allocated earlier keep their old size until the next REQBUFS.
      pix = {};
      pix.pixelformat = chosen->pixelFormat;
      pix.width = best->width;
      pix.height = best->height;
      DescribeLayout(pix, camera.rowPadding);
      node.format = pix;
      if (camera.controlsResetOnFormat) node.ResetControls();
      // The rate falls back to the fastest the new mode has when the old one is not offered.
      const auto& rates = best->framesPerSecond;
      // For example, moving a YUYV webcam from 640x480 at 30 to 1280x720, which offers {10, 5},
      // sets the rate to 10.
      if (std::find(rates.begin(), rates.end(), node.framesPerSecond) == rates.end()) node.framesPerSecond = rates.at(0);
      return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
      auto* parm = static_cast<v4l2_streamparm*>(argument);
      const FakeFrameSize* size = findSize(node.format.pixelformat, node.format.width, node.format.height);
      // A zero numerator, or a current mode not found, leaves the rate unchanged. Asking {1, 25}
      // against {30, 15} gives distances 5 and 10, so 30 is chosen; ties keep the earlier rate.
      if (request == VIDIOC_S_PARM && size && parm->parm.capture.timeperframe.numerator) {
        const v4l2_fract asked = parm->parm.capture.timeperframe;
        const double askedRate = static_cast<double>(asked.denominator) / asked.numerator;
        // The nearest rate the size has.
        uint32_t nearest = size->framesPerSecond.at(0);
        for (uint32_t rate : size->framesPerSecond) {
          if (std::abs(rate - askedRate) < std::abs(nearest - askedRate)) nearest = rate;
        }
        node.framesPerSecond = nearest;
      }
      *parm = {};
      parm->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      parm->parm.capture.timeperframe = {1, node.framesPerSecond};
      return 0;
    }
    case VIDIOC_REQBUFS: {
      auto* request = static_cast<v4l2_requestbuffers*>(argument);
      if (handle.streaming) return fail(EBUSY);
      // A count of 0 frees all buffers. Each buffer is sized to the current sizeimage, and any
      // queued indices are dropped.
      request->count = std::min(request->count, MaxBuffers);
      handle.buffers.assign(request->count, std::vector<uint8_t>(node.format.sizeimage));
      handle.queued.clear();
      return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF: {
      auto* buffer = static_cast<v4l2_buffer*>(argument);
      if (buffer->index >= handle.buffers.size()) return fail(EINVAL);
      buffer->length = static_cast<uint32_t>(handle.buffers[buffer->index].size());
      buffer->m.offset = static_cast<uint32_t>(buffer->index * BufferOffsetStep);
      // QUERYBUF and QBUF share the bounds check and fill in the same length and offset; only QBUF
      // adds the index to the queue.
      if (request == VIDIOC_QBUF) handle.queued.push_back(buffer->index);
      return 0;
    }
    case VIDIOC_DQBUF: return Dequeue(handle, argument) ? 0 : -1;
    // The stream clock and frame numbers restart here, so frame 0 is due at once. The mode is
    // recorded for LastStreamed.
    case VIDIOC_STREAMON:
      handle.streaming = true;
      handle.startMicros = MonotonicMicros();
      handle.nextFrame = 0;
      streamed_[node.path] = {node.format.pixelformat, node.format.width, node.format.height, node.framesPerSecond};
      return 0;
    // The buffers stay allocated; only the queue is emptied.
    case VIDIOC_STREAMOFF:
      handle.streaming = false;
      handle.queued.clear();
      return 0;
    case VIDIOC_QUERY_EXT_CTRL: return QueryControl(node, argument);
    case VIDIOC_QUERYMENU: return QueryMenu(node, argument);
    case VIDIOC_G_EXT_CTRLS:
    case VIDIOC_S_EXT_CTRLS: return AccessControls(node, request, argument);
    default: return fail(ENOTTY);
  }
}

// The controls in id order, each class announced by its class entry before its first control, as
// the V4L2 control framework lists them.
int FakeV4l2System::QueryControl(const Node& node, void* argument) {
  // With NEXT_CTRL the caller asks for the first id above the one given, starting from 0; without
  // it the id must match exactly.
  auto* query = static_cast<v4l2_query_ext_ctrl*>(argument);
  const bool next = query->id & V4L2_CTRL_FLAG_NEXT_CTRL;
  const uint32_t id = query->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
  std::vector<FakeControl> listed;
  for (const FakeControl& control : node.camera.controls) {
    // A class control's id is its class base with the low bit set. User-class controls get "User
    // Controls" and every other class "Camera Controls". The class entry sorts before its class's
    // controls, which keeps the list ascending.
    const uint32_t classId = V4L2_CTRL_ID2CLASS(control.id) | 1;
    if (listed.empty() || V4L2_CTRL_ID2CLASS(listed.back().id) != V4L2_CTRL_ID2CLASS(control.id)) {
      listed.push_back({classId, V4L2_CTRL_TYPE_CTRL_CLASS,
                        classId == V4L2_CID_USER_CLASS ? "User Controls" : "Camera Controls", 0, 0, 0, 0, {}, 0, {}});
    }
    listed.push_back(control);
  }
  const FakeControl* found = nullptr;
  for (const FakeControl& control : listed) {
    if (next ? control.id > id : control.id == id) {
      found = &control;
      break;
    }
  }
  // Running past the last entry answers EINVAL, which ends the caller's enumeration.
  if (!found) {
    errno = EINVAL;
    return -1;
  }
  *query = {};
  query->id = found->id;
  query->type = found->type;
  CopyName(found->name, query->name, sizeof query->name);
  query->minimum = found->minimum;
  query->maximum = found->maximum;
  query->step = found->step;
  query->default_value = found->defaultValue;
  // Class entries carry both flags, which marks them as headings that cannot be read or written.
  if (found->type == V4L2_CTRL_TYPE_CTRL_CLASS) query->flags = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
  if (node.Inactive(*found)) query->flags |= V4L2_CTRL_FLAG_INACTIVE;
  query->elem_size = found->type == V4L2_CTRL_TYPE_CTRL_CLASS ? 0 : sizeof(int32_t);
  query->elems = 1;
  return 0;
}

int FakeV4l2System::QueryMenu(const Node& node, void* argument) {
  auto* item = static_cast<v4l2_querymenu*>(argument);
  const FakeControl* control = FindControl(node.camera.controls, item->id);
  // Only menu controls answer. An index in a hole gives EINVAL, so a caller walking 0..maximum
  // skips it; for Auto Exposure, 0 fails and 1 gives "Manual Mode".
  if (control && control->type == V4L2_CTRL_TYPE_MENU) {
    const auto name = control->menu.find(item->index);
    if (name != control->menu.end()) {
      CopyName(name->second, reinterpret_cast<char*>(item->name), sizeof item->name);
      return 0;
    }
  }
  errno = EINVAL;
  return -1;
}

// Reads or writes the controls of one request, all or none; a write of an integer is brought
// into range and onto the step as the kernel does, a menu index in a hole is refused, and so is a
// control inactive under its auto control (EACCES, as UVC answers) unless the same request turns
// that auto control off first.
int FakeV4l2System::AccessControls(Node& node, unsigned long request, void* argument) {
  auto* controls = static_cast<v4l2_ext_controls*>(argument);
  // error_idx points the caller at the entry that failed.
  const auto fail = [&](uint32_t index, int error) {
    controls->error_idx = index;
    errno = error;
    return -1;
  };
  std::vector<std::pair<uint32_t, int64_t>> writes;
  // Checks run against this copy, so an earlier entry's write counts for a later entry. Nothing
  // touches the node until every entry has passed.
  std::map<uint32_t, int64_t> after = node.controlValues;
  for (uint32_t index = 0; index < controls->count; ++index) {
    v4l2_ext_control& entry = controls->controls[index];
    const FakeControl* control = FindControl(node.camera.controls, entry.id);
    if (!control) return fail(index, EINVAL);
    if (request == VIDIOC_G_EXT_CTRLS) {
      entry.value = static_cast<int32_t>(node.controlValues[control->id]);
      continue;
    }
    // Order matters: setting auto exposure to manual and then writing absolute exposure succeeds,
    // while the reverse order fails at index 0 with EACCES.
    if (Node::InactiveWith(*control, after)) return fail(index, EACCES);
    int64_t value = entry.value;
    if (control->type == V4L2_CTRL_TYPE_MENU) {
      if (!control->menu.count(static_cast<uint32_t>(value))) return fail(index, EINVAL);
    } else {
      // Clamps to the range, then rounds to the nearest step from the minimum. With focus 0..250
      // step 5, 13 becomes 15 and 12 becomes 10. If rounding overshoots a maximum that is off the
      // step grid, one step comes back off: with 0..9 step 5, 9 rounds to 10 and ends at 5. A step
      // of 0 counts as 1.
      value = std::clamp<int64_t>(value, control->minimum, control->maximum);
      const int64_t step = static_cast<int64_t>(std::max<uint64_t>(control->step, 1));
      value = control->minimum + (value - control->minimum + step / 2) / step * step;
      if (value > control->maximum) value -= step;
    }
    const uint32_t id = entry.id;
    writes.emplace_back(id, value);
    after[id] = value;
  }
  // Only reached when every entry passed. Values are applied and logged in request order.
  for (const auto& [id, value] : writes) {
    node.controlValues[id] = value;
    controlWrites_[node.path].emplace_back(id, value);
  }
  return 0;
}

// Returns -1 when not streaming or with nothing queued. Otherwise it gives the time until the next
// frame's slot, rounded up, so 0 means the frame is due. At 30 fps, frame 3 is due 100000 µs after
// start; at 99500 µs this gives 1 ms.
int FakeV4l2System::MillisecondsUntilFrame(Handle& handle) {
  if (!handle.streaming || handle.queued.empty()) return -1;
  const int64_t due = handle.startMicros + int64_t{handle.nextFrame} * 1000000 / handle.node->framesPerSecond;
  return static_cast<int>(std::max<int64_t>(0, (due - MonotonicMicros() + 999) / 1000));
}

bool FakeV4l2System::Dequeue(Handle& handle, void* argument) {
  Node& node = *handle.node;
  // Gives EAGAIN both before the frame is due and when no buffer is queued.
  if (MillisecondsUntilFrame(handle) != 0) {
    errno = EAGAIN;
    return false;
  }
  // The unplug happens on the dequeue that would deliver the frame after the last allowed one. If
  // the node has already left nodes_, this only answers ENODEV.
  if (node.framesLeft == 0) {
    for (const auto& [number, plugged] : nodes_) {
      if (plugged.get() != &node) continue;
      UnplugLocked(number);
      break;
    }
    errno = ENODEV;
    return false;
  }
  const int eagainEvery = node.camera.eagainEvery;
  // With eagainEvery 4, frames 3, 7, 11 and so on are first refused once with EAGAIN and then
  // delivered on the retry.
  if (eagainEvery && handle.nextFrame % static_cast<uint32_t>(eagainEvery) == static_cast<uint32_t>(eagainEvery) - 1 && !handle.eagainDone) {
    handle.eagainDone = true;
    errno = EAGAIN;
    return false;
  }
  handle.eagainDone = false;
  // A reader that fell behind gets the newest frame; the camera dropped the ones between.
  const int64_t period = 1000000 / node.framesPerSecond;
  const int64_t now = MonotonicMicros();
  // Jumps ahead to the slot for the time elapsed. At 30 fps, a reader asking for frame 2 after
  // 200000 µs gets frame 6, and the sequence shows the gap.
  handle.nextFrame = std::max<uint32_t>(handle.nextFrame, static_cast<uint32_t>((now - handle.startMicros) / period));
  const uint32_t frame = handle.nextFrame++;
  if (node.framesLeft > 0) --node.framesLeft;

  auto* buffer = static_cast<v4l2_buffer*>(argument);
  buffer->index = handle.queued.front();
  handle.queued.pop_front();
  std::vector<uint8_t>& memory = handle.buffers[buffer->index];
  const auto compressed = node.camera.compressedFrames.find({node.format.pixelformat, node.format.width, node.format.height});
  if (BytesPerPixel(node.format.pixelformat) != 0) {
    const FakeControl* brightness = FindControl(node.camera.controls, V4L2_CID_BRIGHTNESS);
    // Brightness moves the picture by its distance from the default, so 160 against a default of
    // 128 adds 32 to every luma.
    const int lumaOffset = brightness ? static_cast<int>(node.controlValues[V4L2_CID_BRIGHTNESS] - brightness->defaultValue) : 0;
    FillRaw(node.format, frame, lumaOffset, memory.data());
    buffer->bytesused = node.format.sizeimage;
  } else if (compressed != node.camera.compressedFrames.end() && !compressed->second.empty()) {
    // Payloads are used in turn by frame number. One longer than the buffer is cut to the buffer's
    // size; with no payloads the buffer comes back with 0 bytes used.
    const std::vector<uint8_t>& payload = compressed->second[frame % compressed->second.size()];
    const size_t size = std::min(payload.size(), memory.size());
    std::memcpy(memory.data(), payload.data(), size);
    buffer->bytesused = static_cast<uint32_t>(size);
  } else {
    buffer->bytesused = 0;
  }
  // The timestamp comes from the frame's slot on the stream clock, not from when it was dequeued,
  // so timestamps stay evenly spaced even after a jump.
  const int64_t stamp = handle.startMicros + int64_t{frame} * period;
  buffer->timestamp = {static_cast<time_t>(stamp / 1000000), static_cast<suseconds_t>(stamp % 1000000)};
  buffer->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
  buffer->sequence = frame;
  buffer->field = V4L2_FIELD_NONE;
  return true;
}

// The offset comes from QUERYBUF. The address returned is the handle's own buffer storage, so it
// stays valid only until REQBUFS or Close replaces it. A length longer than the buffer gives
// EINVAL.
void* FakeV4l2System::Mmap(size_t length, int, int, int fd, off_t offset) {
  std::lock_guard lock(mutex_);
  const auto found = handles_.find(fd);
  const size_t index = static_cast<size_t>(offset / BufferOffsetStep);
  if (found == handles_.end() || index >= found->second->buffers.size() ||
      found->second->buffers[index].size() < length) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  return found->second->buffers[index].data();
}

int FakeV4l2System::Munmap(void*, size_t) { return 0; }

// Works in two stages. Fake nodes' readiness comes from their state: POLLERR once unplugged,
// POLLIN when a frame is due. If none is ready, the kernel poll runs over every descriptor until
// the next frame is due or the deadline. The fake nodes' eventfds are included so an unplug wakes
// it, and the loop then recomputes. A node with nothing queued adds no wait, so only an unplug or
// a real descriptor wakes it.
int FakeV4l2System::Poll(pollfd* fds, nfds_t count, int timeoutMs) {
  const int64_t deadline = timeoutMs < 0 ? -1 : MonotonicMicros() + int64_t{timeoutMs} * 1000;
  for (;;) {
    // The fake nodes' readiness; their descriptors stay in the real poll for unplug wake-ups.
    int wait = -1;
    int ready = 0;
    std::vector<nfds_t> realFds;  // descriptors that are not fake nodes
    {
      std::lock_guard lock(mutex_);
      for (nfds_t i = 0; i < count; ++i) {
        fds[i].revents = 0;
        const auto found = handles_.find(fds[i].fd);
        if (found == handles_.end()) {
          realFds.push_back(i);
          continue;
        }
        Handle& handle = *found->second;
        if (handle.node->unplugged) {
          fds[i].revents = POLLERR;
        } else if (const int until = MillisecondsUntilFrame(handle); until == 0) {
          fds[i].revents = POLLIN;
        } else if (until > 0) {
          wait = wait < 0 ? until : std::min(wait, until);
        }
        if (fds[i].revents) ++ready;
      }
    }
    if (ready) {
      // As the kernel would, a ready node does not hide the other descriptors' events (a wake-up).
      for (const nfds_t i : realFds) ready += ::poll(&fds[i], 1, 0) > 0 ? 1 : 0;
      return ready;
    }
    if (deadline >= 0) {
      const int left = static_cast<int>(std::max<int64_t>(0, (deadline - MonotonicMicros()) / 1000));
      wait = wait < 0 ? left : std::min(wait, left);
    }
    const int result = ::poll(fds, count, wait);
    if (result < 0) return result;
    std::lock_guard lock(mutex_);
    int others = 0;
    for (nfds_t i = 0; i < count; ++i) {
      if (handles_.count(fds[i].fd) == 0) {
        others += fds[i].revents ? 1 : 0;
      } else {
        // An eventfd woken by an unplug stays readable. Its revents are cleared here, and the next
        // pass reports POLLERR from the node's state.
        fds[i].revents = 0;  // told above, from the node's state
      }
    }
    if (others) return others;
    // With timeout 0 the deadline is now: one non-blocking pass, then 0. Otherwise a wake-up for a
    // frame or an unplug loops back to recompute readiness.
    if (deadline >= 0 && MonotonicMicros() >= deadline) return 0;
  }
}
