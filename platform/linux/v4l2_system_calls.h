#pragma once
// The V4L2 system-call seam over the real kernel: open, ioctl (retried on EINTR), mmap, poll.

#include "platform/v4l2_system.h"

class V4l2SystemCalls : public IV4l2System {
 public:
  std::vector<std::string> NodePaths() override;
  int Open(const std::string& path, int flags) override;
  int Ioctl(int fd, unsigned long request, void* argument) override;
  void* Mmap(size_t length, int protection, int flags, int fd, off_t offset) override;
  int Munmap(void* address, size_t length) override;
  int Poll(pollfd* fds, nfds_t count, int timeoutMs) override;
  int Close(int fd) override;
  // inotify on /dev, where udev creates a node and then gives it its owner and mode.
  std::unique_ptr<IV4l2NodeWatch> WatchNodes() override;
};

// inotify on `folder` for entries named video*; null when inotify cannot watch it.
std::unique_ptr<IV4l2NodeWatch> WatchVideoNodesIn(const std::string& folder);
