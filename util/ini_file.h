#pragma once
// Ini files as the program keeps them: UTF-8, "[section]" and "key=value" lines, integers in
// decimal, booleans "1"/"0". A missing or unreadable value gives the caller's default; a missing,
// malformed or read-only file never raises. Writing keeps every other section and key.

#include <QString>

#include <memory>

class QSettings;

// The whole file in memory: read when constructed, written by Save().
class IniFile {
 public:
  explicit IniFile(const QString& path);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  bool HasKey(const QString& section, const QString& key) const;
  QString ReadString(const QString& section, const QString& key, const QString& fallback) const;
  int ReadInteger(const QString& section, const QString& key, int fallback) const;
  bool ReadBool(const QString& section, const QString& key, bool fallback) const;

  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);

  // Writes the file; false when it could not be written (its old content then stays).
  bool Save();

 private:
  std::unique_ptr<QSettings> settings_;
};

// One-key access: open, read or write one value, close.
QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& fallback);
bool ReadIniBool(const QString& path, const QString& section, const QString& key, bool fallback);
bool WriteIniString(const QString& path, const QString& section, const QString& key,
                    const QString& value);
bool WriteIniBool(const QString& path, const QString& section, const QString& key, bool value);
