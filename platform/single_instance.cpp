#include "platform/single_instance.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

QString SingleInstanceFilePath(const QString& name, const QString& suffix) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
    return QDir(runtime).filePath(name + suffix);
  return QStringLiteral("/tmp/%1-%2%3").arg(name).arg(getuid()).arg(suffix);
}

namespace {

enum class LockResult { Held, HeldElsewhere, Unavailable };

// The descriptor stays open (and locked) until the process ends.
LockResult TakeLock(const QString& path) {
  // No symlinks followed and a private mode: the fallback lives in the shared /tmp.
  const int fd = open(QFile::encodeName(path).constData(),
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return LockResult::Unavailable;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::Held;
  const int error = errno;
  close(fd);
  return error == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Unavailable;
}

}  // namespace

bool AcquireSingleInstanceLock(const QString& name) {
  // flock locks belong to an open file, so a second open in this process would conflict with
  // the first: remember what this process already holds.
  static std::mutex mutex;
  static std::set<QString> held;
  const std::lock_guard lock(mutex);
  if (held.count(name)) return true;
  switch (TakeLock(SingleInstanceFilePath(name, QStringLiteral(".lock")))) {
    case LockResult::Held:
      held.insert(name);
      return true;
    case LockResult::HeldElsewhere:
      return false;
    case LockResult::Unavailable:
      return true;
  }
  return true;
}
