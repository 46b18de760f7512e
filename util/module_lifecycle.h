#pragma once
// The program's start-up and shut-down of the file helpers, and the date and time formats that
// every date the program shows uses.

#include <QDateTime>
#include <QString>

inline constexpr const char* kDateFormat = "yyyy-MM-dd";
inline constexpr const char* kTimeFormat = "hh:mm:ss";

// "yyyy-MM-dd hh:mm:ss".
QString FormatDateTime(const QDateTime& moment);

// Seeds the random generator and computes the private temporary folder's path (nothing is
// created). Call once before any window exists.
void StartFileHelpersModule();
// Lets the screen saver work again, waits for that to reach the desktop, and removes the private
// temporary folder if something left it there. Every failure is ignored. Call once, while the
// QApplication still exists, after the windows are gone.
void ShutdownFileHelpersModule();

// RAII form of the two calls above, for main(): declare it right after the QApplication.
class FileHelpersModule {
 public:
  FileHelpersModule() { StartFileHelpersModule(); }
  ~FileHelpersModule() { ShutdownFileHelpersModule(); }
  FileHelpersModule(const FileHelpersModule&) = delete;
  FileHelpersModule& operator=(const FileHelpersModule&) = delete;
};
