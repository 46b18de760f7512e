/*
 * Reads and writes INI files through one QSettings per IniFile, addressing each value as
 * "section/key". Every value is stored as text: integers in decimal, booleans as "1" or "0". The
 * reads parse that text back and return the fallback when the key is missing or unparsable. Writes
 * stay pending in QSettings until Save or destruction syncs them. The free functions build a fresh
 * IniFile per call, so each write reads, changes and saves the whole file.
 */
#include "util/ini_file.h"

#include <QSettings>
#include <QStringList>

namespace {

// QSettings reads the part before the slash as the INI group, so ("Main", "Width") maps to Width=
// under [Main].
QString KeyPath(const QString& section, const QString& key) { return section + '/' + key; }

// An unquoted value with commas comes back from QSettings as a list; the text is what was written.
QString AsText(const QVariant& value) {
  // For example "a=1,2" reads back as the list ["1","2"] and returns "1, 2". The spacing after
  // each comma is thus normalised.
  if (value.metaType().id() == QMetaType::QStringList) return value.toStringList().join(", ");
  return value.toString();
}

}  // namespace

IniFile::IniFile(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

IniFile::~IniFile() = default;

bool IniFile::HasKey(const QString& section, const QString& key) const {
  return settings_->contains(KeyPath(section, key));
}

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& fallback) const {
  const QVariant value = settings_->value(KeyPath(section, key));
  // An invalid QVariant means the key is absent. A key present with an empty value returns "", not
  // the fallback.
  return value.isValid() ? AsText(value) : fallback;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int fallback) const {
  bool ok = false;
  // " 12 " gives 12; "12px", "" or a missing key gives the fallback.
  const int number = ReadString(section, key, QString()).trimmed().toInt(&ok);
  return ok ? number : fallback;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool fallback) const {
  const QString text = ReadString(section, key, QString()).trimmed();
  // "True" or "FALSE" are accepted in any case, otherwise any integer: "2" gives true, "0" gives
  // false, "yes" gives the fallback.
  if (text.compare("true", Qt::CaseInsensitive) == 0) return true;
  if (text.compare("false", Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const int number = text.toInt(&ok);
  return ok ? number != 0 : fallback;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  settings_->setValue(KeyPath(section, key), value);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString& section, const QString& key, bool value) {
  // Stored as 1 or 0, which ReadBool reads back through its integer branch.
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::Save() {
  // sync writes the pending changes and rereads the file.
  settings_->sync();
  // status() keeps the first error, which may be a malformed file that sync() has just replaced.
  return settings_->status() != QSettings::AccessError && settings_->isWritable();
}

QString ReadIniString(const QString& path, const QString& section, const QString& key,
                      const QString& fallback) {
  return IniFile(path).ReadString(section, key, fallback);
}

bool ReadIniBool(const QString& path, const QString& section, const QString& key, bool fallback) {
  return IniFile(path).ReadBool(section, key, fallback);
}

bool WriteIniString(const QString& path, const QString& section, const QString& key,
                    const QString& value) {
  IniFile file(path);
  file.WriteString(section, key, value);
  // The caller learns from Save's result whether the change reached the disk.
  return file.Save();
}

bool WriteIniBool(const QString& path, const QString& section, const QString& key, bool value) {
  IniFile file(path);
  file.WriteBool(section, key, value);
  return file.Save();
}
