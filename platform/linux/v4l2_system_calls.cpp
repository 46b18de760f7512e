#include "platform/linux/v4l2_system_calls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <utility>

std::vector<std::string> V4l2SystemCalls::NodePaths() {
  std::vector<std::pair<int, std::string>> nodes;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
    const std::string digits = name.substr(5);
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); })) continue;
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
