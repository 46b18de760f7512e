/*
 * Puts the V4L2 system seam onto direct system calls and adds an inotify watch that reports
 * changes to entries named video* in a folder. NodePaths lists /dev video nodes in numeric order,
 * and WatchNodes gives the watch on /dev, whose Wait blocks up to a limit for such a change.
 */
#include "platform/linux/v4l2_system_calls.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <utility>

std::vector<std::string> V4l2SystemCalls::NodePaths() {
  std::vector<std::pair<int, std::string>> nodes;
  std::error_code error;
  // The error_code form leaves the list empty when /dev cannot be read, instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    // Skips names that do not start with "video" and the bare name "video"; the remainder must be
    // all digits.
    if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
    const std::string digits = name.substr(5);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
    // The numeric key sorts video10 after video2, where the names alone would not.
    nodes.emplace_back(std::stoi(digits), entry.path().string());
  }
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::string> paths;
  for (auto& node : nodes) paths.push_back(std::move(node.second));
  return paths;
}

int V4l2SystemCalls::Open(const std::string& path, int flags) { return open(path.c_str(), flags); }

int V4l2SystemCalls::Ioctl(int fd, unsigned long request, void* argument) {
  int result;
  do {
    // Retried while a signal interrupts it, so EINTR never reaches the caller.
    result = ioctl(fd, request, argument);
  } while (result < 0 && errno == EINTR);
  return result;
}

void* V4l2SystemCalls::Mmap(size_t length, int protection, int flags, int fd, off_t offset) {
  return mmap(nullptr, length, protection, flags, fd, offset);
}

int V4l2SystemCalls::Munmap(void* address, size_t length) { return munmap(address, length); }

int V4l2SystemCalls::Poll(pollfd* fds, nfds_t count, int timeoutMs) { return poll(fds, count, timeoutMs); }

int V4l2SystemCalls::Close(int fd) { return close(fd); }

namespace {

class VideoNodeFolderWatch : public IV4l2NodeWatch {
 public:
  explicit VideoNodeFolderWatch(int fd) : fd_(fd) {}
  ~VideoNodeFolderWatch() override { close(fd_); }
  VideoNodeFolderWatch(const VideoNodeFolderWatch&) = delete;
  VideoNodeFolderWatch& operator=(const VideoNodeFolderWatch&) = delete;

  // False on timeout, poll failure or a batch with no video* entry; true as soon as one event
  // names one.
  bool Wait(std::chrono::milliseconds limit) override {
    pollfd watched{fd_, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(limit.count()));
    if (ready <= 0) return false;
    alignas(inotify_event) char events[4096];
    // The descriptor is non-blocking; a failed read gives a negative length, which the loop skips.
    const ssize_t length = read(fd_, events, sizeof events);
    bool videoNode = false;
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + offset);
      if (event->len > 0 && std::string_view(event->name).starts_with("video")) videoNode = true;
      // Each record is the fixed header plus `len` name bytes, so this steps to the next event.
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    return videoNode;
  }

 private:
  const int fd_;
};

}  // namespace

std::unique_ptr<IV4l2NodeWatch> WatchVideoNodesIn(const std::string& folder) {
  // Non-blocking, so the read after a ready poll never waits.
  const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return nullptr;
  if (inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_TO) < 0) {
    // A folder that cannot be watched closes the inotify descriptor before null is returned.
    close(fd);
    return nullptr;
  }
  return std::make_unique<VideoNodeFolderWatch>(fd);
}

std::unique_ptr<IV4l2NodeWatch> V4l2SystemCalls::WatchNodes() { return WatchVideoNodesIn("/dev"); }
