#pragma once
// Paths, files and folders. "/" is the separator; a "\" in a path (a stored Windows path) is read
// as "/" too. Every routine that returns a folder returns it ending in "/". Routines that check or
// delete trim the path first (blanks and control characters at both ends). Failures are raised as
// VexloError with the user's text and the path. Safe to call from any thread.

#include <QString>
#include <QtGlobal>

// The folder the program keeps its files in: the executable's folder, or
// $XDG_CONFIG_HOME/Vexlo/ (default ~/.config/Vexlo/) when that folder is not writable.
QString AppFolder();
// The rule behind AppFolder for a given executable folder (created on demand for the fallback).
QString AppFolderFor(const QString& executableFolder);
// Full path of the running executable.
QString ExecutablePath();

// The path trimmed of blanks and control characters at both ends, every "\" turned into "/".
QString NormalizedPath(const QString& path);

// Folder part (up to the last separator) ending in "/"; empty when the path has none.
QString GetFileFolder(const QString& path);
// Name part, trimmed; without the extension it is the text before the name's last ".".
QString GetFileBaseName(const QString& path, bool withExt);
// Extension of the name part, lower-cased (ASCII), with or without its dot; empty when none.
QString GetFileExt(const QString& path, bool withDot);

// The path itself when nothing stands there, otherwise the first of "name (2).ext",
// "name (3).ext", ... beside it that is free: a new file never replaces an old one.
QString FreeFileName(const QString& path);

// Size of the file or folder entry at path; -1 when there is none.
qint64 FileSizeOf(const QString& path);
// Whether the file exists. With deleteEmpty a zero-byte file is removed (3 attempts, raising
// "文件删除失败\r\n" + path when it stays) and counts as missing.
bool CheckFileExists(const QString& path, bool deleteEmpty);
// Whether the folder exists; with create it is made together with its missing parents.
bool CheckFolderExists(const QString& path, bool create);
// Sets or clears the write protection of a file; true when it exists and now matches readOnly.
bool SetFileReadOnly(const QString& path, bool readOnly);
// Deletes a file, clearing its write protection, trying `attempts` times 100 ms apart. True when
// the file is gone or never existed; otherwise false, or "文件删除失败\r\n" + path raised.
bool DeleteFileRetry(const QString& path, bool raiseOnFailure, int attempts);
// Deletes a folder with everything in it. True when it is gone or never existed; otherwise
// false, or "路径删除失败!\r\n" + folder raised. showProgress is accepted and has no effect here.
bool DeleteFolder(const QString& folder, bool raiseOnFailure, bool showProgress);
// The private temporary folder: AppFolder + "temp_" + executable base name + "/" (+ subfolder +
// "/"). With create it is made, raising "文件夹创建失败!\r\n" + folder when that fails.
QString GetTempFolder(bool create, const QString& subfolder);

// allow = false keeps the display awake (called for every frame, from the encoder's worker
// thread); allow = true lets the screen saver work again. Only changes of state cost anything.
void AllowScreenSaver(bool allow);
