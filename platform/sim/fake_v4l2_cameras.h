#pragma once
// V4L2 nodes modelled on real UVC webcams, behind the V4L2 system-call seam: the formats, frame
// sizes and intervals a camera lists, the format and interval it settles on when asked, padded
// rows, memory-mapped buffers filled in real time with a moving picture and stamped with the
// monotonic clock, spurious wake-ups (EAGAIN), a node the user may not open, and unplugging
// (ENODEV and POLLERR for every open handle) and plugging in again under another node number,
// by hand or after so many frames and milliseconds, told to whoever watches the nodes.
// Their controls answer as the UVC driver's do (and brightness brightens the raw pictures): listed
// with V4L2_CTRL_FLAG_NEXT_CTRL among the class entries, menus with holes, manual controls flagged
// inactive while their auto control is on, values kept by the camera for every open handle.

#include "platform/v4l2_system.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

struct FakeFrameSize {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> framesPerSecond;  // fastest first, as UVC cameras list them
};

struct FakeFormat {
  uint32_t pixelFormat = 0;
  std::vector<FakeFrameSize> sizes;
};

// One control as the camera reports it. It is inactive while the control `autoControl` holds one
// of `inactiveWhileAutoIs`.
struct FakeControl {
  uint32_t id = 0;
  uint32_t type = 0;  // V4L2_CTRL_TYPE_*
  std::string name;
  int64_t minimum = 0;
  int64_t maximum = 0;
  uint64_t step = 1;
  int64_t defaultValue = 0;
  std::map<uint32_t, std::string> menu;  // by index; the indices missing are the menu's holes
  uint32_t autoControl = 0;
  std::vector<int64_t> inactiveWhileAutoIs;
};

struct FakeCamera {
  std::string card = "USB 2.0 Camera";
  std::string busInfo = "usb-0000:00:14.0-1";
  std::vector<FakeFormat> formats;
  uint32_t rowPadding = 0;  // bytes after every row of a raw format (even, for planar formats)
  int eagainEvery = 0;      // every Nth frame first wakes the reader with nothing to dequeue
  int openError = 0;        // errno that opening the node fails with (EACCES ...)
  // Frames of compressed formats, by format, width and height, handed out in turn.
  std::map<std::tuple<uint32_t, uint32_t, uint32_t>, std::vector<std::vector<uint8_t>>> compressedFrames;
  std::vector<FakeControl> controls;  // in id order, as the driver lists them
  bool controlsResetOnFormat = false;  // a format change puts every control back to its default

  // What a UVC webcam offers: brightness, contrast, white balance (auto and temperature), power
  // line frequency, exposure (auto menu, absolute, dynamic frame rate) and focus (auto, absolute).
  static std::vector<FakeControl> UvcControls();

  // YUYV 640x480@30 and 1280x720@10, MJPEG up to 1920x1080@30.
  static FakeCamera UvcWebcam();
  // NV12 only, 640x480 and 1280x720 at 30.
  static FakeCamera Nv12Only();
  // H264 and MJPEG, 640x480 to 1920x1080 at 30.
  static FakeCamera H264AndMjpeg();
};

class FakeV4l2System : public IV4l2System {
 public:
  FakeV4l2System();
  ~FakeV4l2System() override;

  // The camera appears as /dev/video<nodeNumber>.
  void Plug(int nodeNumber, FakeCamera camera);
  // The camera vanishes: its node leaves the listing and every open handle fails with ENODEV.
  void Unplug(int nodeNumber);
  // Once the camera has delivered `frames` more frames it vanishes as Unplug does; `after` later
  // `returning` (the same camera, or another one) is plugged in as /dev/video<returnNode>.
  struct Return {
    int returnNode = 0;
    std::chrono::milliseconds after{0};
    FakeCamera returning;
  };
  void UnplugAfterFrames(int nodeNumber, uint32_t frames, std::optional<Return> comeBack = std::nullopt);
  // When the last camera scheduled to come back was due back (the epoch while none has come).
  std::chrono::steady_clock::time_point LastReturn() const;

  // Observations: opens of a node so far, and the format and interval it streams or last streamed.
  int OpenCount(const std::string& path) const;
  struct Streamed {
    uint32_t pixelFormat = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t framesPerSecond = 0;
  };
  Streamed LastStreamed(const std::string& path) const;
  // A control's value now (its default until set), and every value written with
  // VIDIOC_S_EXT_CTRLS so far, in order, as (id, value).
  int64_t ControlValue(const std::string& path, uint32_t id) const;
  std::vector<std::pair<uint32_t, int64_t>> ControlWrites(const std::string& path) const;

  std::vector<std::string> NodePaths() override;
  int Open(const std::string& path, int flags) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  void* Mmap(size_t length, int protection, int flags, int fd, off_t offset) override;
  int Munmap(void* address, size_t length) override;
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
  int Close(int fd) override;
  std::unique_ptr<IV4l2NodeWatch> WatchNodes() override;

 private:
  class NodeWatch;
  struct Node;
  struct Handle;

  static std::shared_ptr<Node> NewNode(int nodeNumber, FakeCamera camera);
  int IoctlLocked(Handle& handle, unsigned long request, void* argument);
  // Milliseconds until the handle has a frame ready (0: ready now); -1 when it never will.
  int MillisecondsUntilFrame(Handle& handle);
  bool Dequeue(Handle& handle, void* argument);
  static int QueryControl(const Node& node, void* argument);
  static int QueryMenu(const Node& node, void* argument);
  int AccessControls(Node& node, unsigned long request, void* argument);
  void UnplugLocked(int nodeNumber);
  // Plugs in a camera whose time to come back has come; the time until the next one is due.
  std::optional<std::chrono::steady_clock::time_point> PlugReturningLocked();

  mutable std::mutex mutex_;
  std::map<int, std::shared_ptr<Node>> nodes_;  // by node number
  std::map<int, std::unique_ptr<Handle>> handles_;  // by file descriptor
  std::map<std::string, int> openCounts_;
  std::map<std::string, Streamed> streamed_;
  std::map<std::string, std::vector<std::pair<uint32_t, int64_t>>> controlWrites_;
  // Every plug and unplug counts, and wakes the watches.
  uint64_t changes_ = 0;
  std::condition_variable changed_;
  struct Due {
    std::chrono::steady_clock::time_point at;
    int nodeNumber = 0;
    FakeCamera camera;
  };
  std::vector<Due> returning_;
  std::chrono::steady_clock::time_point lastReturn_{};
};
