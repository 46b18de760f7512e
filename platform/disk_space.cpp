/*
 * Asks statvfs for the space left to unprivileged users, and sizes a rewrite as the file plus 2 %
 * plus 4 MiB.
 */
#include "platform/disk_space.h"

#include <sys/statvfs.h>

namespace {
constexpr uint64_t IndexRoomBytes = 4 * 1024 * 1024;
constexpr uint64_t IndexRoomDivisor = 50;  // 2 % of the file
}  // namespace

std::optional<uint64_t> AvailableBytes(const std::string& path) {
  struct statvfs fileSystem {};
  if (statvfs(path.c_str(), &fileSystem) != 0) return std::nullopt;
  return static_cast<uint64_t>(fileSystem.f_bavail) * fileSystem.f_frsize;
}

// For example, a 1000 MiB file needs 1000 + 20 + 4 = 1024 MiB.
uint64_t RewriteNeedBytes(uint64_t fileBytes) { return fileBytes + fileBytes / IndexRoomDivisor + IndexRoomBytes; }
