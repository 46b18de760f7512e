/*
 * Path, file and folder routines: Qt strings outside, std::filesystem and POSIX calls inside.
 * Paths reach std::filesystem as the bytes QFile::encodeName gives. The private checks IsFile,
 * IsFolder and IsReadOnly turn every error into false. The delete and create routines judge
 * success by checking the disk again afterwards, not by the result of the call. The only shared
 * state is AppFolder's cached value, computed on first use.
 */
#include "util/file_helpers.h"

#include "platform/platform_services.h"
#include "util/errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Blanks and control characters at both ends go, as a pasted or hand-edited path may carry them.
QString TrimPath(const QString& path) {
  // first and last bound a half-open range. Code points up to U+0020 (space, tab, CR, LF and other
  // C0 controls) are dropped, and an all-blank path yields an empty string.
  qsizetype first = 0;
  qsizetype last = path.size();
  while (first < last && path[first].unicode() <= ' ') ++first;
  while (last > first && path[last - 1].unicode() <= ' ') --last;
  return path.mid(first, last - first);
}

QString WithSlashes(const QString& path) {
  QString result = path;
  // replace works in place, so the argument is copied first.
  return result.replace('\\', '/');
}

QString WithTrailingSlash(const QString& folder) {
  return folder.endsWith('/') ? folder : folder + '/';
}

QString NamePart(const QString& path) {
  const QString slashed = WithSlashes(path);
  // With no slash, lastIndexOf gives -1 and mid(0) keeps the whole text. For example
  // "C:\dir\Clip.MP4 " becomes "Clip.MP4".
  return TrimPath(slashed.mid(slashed.lastIndexOf('/') + 1));
}

fs::path FsPath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// Something the helpers may treat as a file: it exists and is not a folder.
bool IsFile(const QString& path) {
  std::error_code error;
  const auto status = fs::status(FsPath(path), error);
  // status follows symbolic links, so a link to a file counts as a file. A missing path gives an
  // error or a not-found status, and either way false.
  return !error && fs::exists(status) && !fs::is_directory(status);
}

bool IsFolder(const QString& path) {
  std::error_code error;
  return fs::is_directory(FsPath(path), error);
}

bool IsReadOnly(const QString& path) {
  std::error_code error;
  const auto status = fs::status(FsPath(path), error);
  // Only the owner's write bit is checked; group and other bits are ignored.
  return !error && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

// Writes and removes a probe file: permission bits do not tell the whole story (root, read-only
// mounts, pseudo file systems).
bool FolderIsWritable(const QString& folder) {
  // mkstemp replaces the trailing XXXXXX in place, which needs a writable buffer. The leading dot
  // keeps the probe hidden.
  QByteArray probe = QFile::encodeName(WithTrailingSlash(folder) + ".vexlo-probe-XXXXXX");
  const int fd = mkstemp(probe.data());
  // Any failure counts as not writable, for example a missing folder, no permission or a read-only
  // mount.
  if (fd < 0) return false;
  close(fd);
  unlink(probe.constData());
  return true;
}

QString ConfigFolder() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An unset, empty or relative XDG_CONFIG_HOME falls back to ~/.config.
  if (!QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.config";
  return WithTrailingSlash(base) + "Vexlo/";
}

}  // namespace

QString NormalizedPath(const QString& path) { return WithSlashes(TrimPath(path)); }

QString ExecutablePath() {
  std::error_code error;
  // /proc/self/exe resolves to the binary's real path. Without /proc, Qt's own answer is used.
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (!error) return QFile::decodeName(self.c_str());
  return QCoreApplication::applicationFilePath();
}

QString AppFolderFor(const QString& executableFolder) {
  if (FolderIsWritable(executableFolder)) return WithTrailingSlash(executableFolder);
  const QString fallback = ConfigFolder();
  QDir().mkpath(fallback);
  return fallback;
}

QString AppFolder() {
  // Function-local static: it is initialised once, thread-safely, and later changes in writability
  // or environment are not seen.
  static const QString folder = AppFolderFor(GetFileFolder(ExecutablePath()));
  return folder;
}

QString GetFileFolder(const QString& path) {
  const QString slashed = WithSlashes(path);
  // "a/b/c.txt" gives "a/b/"; a path with no slash gives left(0), which is empty.
  return slashed.left(slashed.lastIndexOf('/') + 1);
}

QString GetFileBaseName(const QString& path, bool withExt) {
  const QString name = NamePart(path);
  if (withExt) return name;
  // "clip.tar.gz" gives "clip.tar". ".profile" gives an empty base, because its only dot is at
  // index 0.
  const qsizetype dot = name.lastIndexOf('.');
  return dot < 0 ? name : name.left(dot);
}

QString GetFileExt(const QString& path, bool withDot) {
  const QString name = NamePart(path);
  const qsizetype dot = name.lastIndexOf('.');
  if (dot < 0) return QString();
  // "Photo.JPG" gives "jpg", or ".jpg" with withDot. Only A–Z are lowered.
  QString ext = name.mid(withDot ? dot : dot + 1);
  for (QChar& c : ext)
    if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + ('a' - 'A'));
  return ext;
}

QString FreeFileName(const QString& path) {
  const QString clean = NormalizedPath(path);
  // A dangling link counts as taken: writing through it would land somewhere else.
  const auto taken = [](const QString& name) {
    std::error_code error;
    // symlink_status does not follow links. An error leaves a not-found status, so that name
    // counts as free.
    return fs::exists(fs::symlink_status(FsPath(name), error));
  };
  if (!taken(clean)) return clean;
  const QString folder = GetFileFolder(clean);
  const QString name = clean.mid(folder.size());
  // dot > 0 keeps a leading-dot name whole, so ".cfg" becomes ".cfg (2)".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString stem = folder + (dot > 0 ? name.left(dot) : name);
  const QString extension = dot > 0 ? name.mid(dot) : QString();
  // No upper bound: the loop stops at the first free candidate. With "out.mp4" and "out (2).mp4"
  // taken, it returns "out (3).mp4".
  for (int copy = 2;; ++copy) {
    const QString candidate = stem + QStringLiteral(" (%1)").arg(copy) + extension;
    if (!taken(candidate)) return candidate;
  }
}

qint64 FileSizeOf(const QString& path) {
  const QString clean = WithSlashes(path);
  // A folder reports 0, not its contents' size. A missing entry makes file_size fail, which gives
  // -1.
  if (IsFolder(clean)) return 0;
  std::error_code error;
  const auto size = fs::file_size(FsPath(clean), error);
  return error ? -1 : qint64(size);
}

bool CheckFileExists(const QString& path, bool deleteEmpty) {
  const QString clean = NormalizedPath(path);
  if (clean.isEmpty()) return false;
  // Three attempts with raising enabled, so this may throw. The check below then reports a removed
  // empty file as missing.
  if (deleteEmpty && IsFile(clean) && FileSizeOf(clean) == 0) DeleteFileRetry(clean, true, 3);
  return IsFile(clean);
}

bool CheckFolderExists(const QString& path, bool create) {
  const QString clean = NormalizedPath(path);
  if (clean.isEmpty()) return false;
  // mkpath's result is ignored; the IsFolder check below reports the outcome.
  if (create && !IsFolder(clean)) QDir().mkpath(clean);
  return IsFolder(clean);
}

bool SetFileReadOnly(const QString& path, bool readOnly) {
  const QString clean = WithSlashes(path);
  if (!IsFile(clean)) return false;
  std::error_code error;
  if (readOnly) {
    // Setting protection removes all three write bits, but clearing it only restores the owner's.
    // The result is judged by IsReadOnly, which reads only the owner bit.
    fs::permissions(FsPath(clean), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, error);
  } else {
    fs::permissions(FsPath(clean), fs::perms::owner_write, fs::perm_options::add, error);
  }
  return IsReadOnly(clean) == readOnly;
}

bool DeleteFileRetry(const QString& path, bool raiseOnFailure, int attempts) {
  const QString clean = NormalizedPath(path);
  // A folder is not a file, so like an empty or missing path it counts as already deleted.
  if (clean.isEmpty() || !IsFile(clean)) return true;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (IsReadOnly(clean)) SetFileReadOnly(clean, false);
    std::error_code error;
    fs::remove(FsPath(clean), error);
    // The remove error is ignored; only whether a file still stands there decides.
    if (!IsFile(clean)) return true;
    // There is no wait after the last attempt. With attempts of 0 or less the loop is skipped and
    // the call fails at once.
    if (attempt < attempts) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (raiseOnFailure) throw VexloError(QStringLiteral("文件删除失败\r\n") + clean);
  return false;
}

bool DeleteFolder(const QString& folder, bool raiseOnFailure, bool /*showProgress*/) {
  const QString clean = NormalizedPath(folder);
  if (clean.isEmpty()) return true;
  const QString slashed = WithTrailingSlash(clean);
  if (!IsFolder(slashed)) return true;
  std::error_code error;
  fs::remove_all(FsPath(slashed), error);  // symbolic links inside are removed, not followed
  if (!IsFolder(slashed)) return true;
  if (raiseOnFailure) throw VexloError(QStringLiteral("路径删除失败!\r\n") + slashed);
  return false;
}

QString GetTempFolder(bool create, const QString& subfolder) {
  // For example AppFolder "/opt/app/" and executable "/opt/app/tool" give "/opt/app/temp_tool/",
  // and subfolder "x" adds "x/".
  QString folder = AppFolder() + "temp_" + GetFileBaseName(ExecutablePath(), false) + '/';
  const QString sub = TrimPath(subfolder);
  if (!sub.isEmpty()) folder += sub + '/';
  if (create && !IsFolder(folder)) {
    QDir().mkpath(folder);
    if (!IsFolder(folder)) throw VexloError(QStringLiteral("文件夹创建失败!\r\n") + folder);
  }
  return folder;
}

void AllowScreenSaver(bool allow) { Platform().ScreenSaver().SetAllowed(allow); }
