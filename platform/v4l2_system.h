#pragma once
// The system calls that reach V4L2 video nodes, behind one interface so that the capture driver
// and the device listing can meet modelled cameras in tests. Every call behaves as the system call
// of the same name: -1 (MAP_FAILED for Mmap) with errno set on failure.

#include <poll.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// Tells when video nodes appear or change, so that a camera that went away is looked for again
// when something happened rather than by opening nodes over and over.
class IV4l2NodeWatch {
 public:
  virtual ~IV4l2NodeWatch() = default;
  // Waits up to `limit` for a node to appear, vanish or change; true when one did.
  virtual bool Wait(std::chrono::milliseconds limit) = 0;
};

class IV4l2System {
 public:
  virtual ~IV4l2System() = default;
  // The "/dev/videoN" paths present now, ordered by N (video2 before video10).
  virtual std::vector<std::string> NodePaths() = 0;
  virtual int Open(const std::string& path, int flags) = 0;
  virtual int Ioctl(int fd, unsigned long request, void* argument) = 0;
  virtual void* Mmap(size_t length, int protection, int flags, int fd, off_t offset) = 0;
  virtual int Munmap(void* address, size_t length) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
  virtual int Close(int fd) = 0;
  // A watch over the nodes from now on; null when nothing here can watch them.
  virtual std::unique_ptr<IV4l2NodeWatch> WatchNodes() = 0;
};
