/*
 * Implements the shared deployment test pieces. PrivateHomeTest saves HOME and XDG_DATA_HOME,
 * points them inside its temporary folder, and in TearDown puts the saved values back or unsets
 * them if they were absent. StoredForm builds the carried-file encoding the tests compare against.
 * The file helpers report failures through gtest assertions. RecordedVersion reads a single entry
 * from the INI version record in a folder.
 */
#include "deploy_fixtures.h"

#include "deploy/qostorefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <zlib.h>

namespace {

// nullopt means unset, distinct from set but empty, so the restore can unset a variable rather
// than leave it empty.
std::optional<QByteArray> SavedVariable(const char* name) {
  return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
}

void RestoreVariable(const char* name, const std::optional<QByteArray>& value) {
  if (value) qputenv(name, *value);
  else qunsetenv(name);
}

}  // namespace

void PrivateHomeTest::SetUp() {
  // An ASSERT in SetUp stops the test before the environment is touched if the temporary folder
  // could not be made.
  ASSERT_TRUE(dir_.isValid());
  savedHome_ = SavedVariable("HOME");
  savedDataHome_ = SavedVariable("XDG_DATA_HOME");
  qputenv("HOME", QFile::encodeName(Path("home")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(Path("data")));
}

void PrivateHomeTest::TearDown() {
  RestoreVariable("HOME", savedHome_);
  RestoreVariable("XDG_DATA_HOME", savedDataHome_);
}

QByteArray StoredForm(const QByteArray& original) {
  const auto length = static_cast<uLong>(original.size());
  // Sized for zlib's worst-case output plus the 4 length bytes, then trimmed once the real
  // compressed size is known.
  QByteArray stored(4 + qsizetype(compressBound(length)), '\0');
  // Low byte first: a 300-byte original (0x12C) gives 2C 01 00 00.
  for (int i = 0; i < 4; ++i) stored[i] = char(length >> (8 * i));
  // Passed in as the buffer's capacity; compress2 replaces it with the bytes actually produced.
  uLongf packed = compressBound(length);
  // Z_BEST_SPEED is level 1, whose zlib header bytes are 78 01, matching what the
  // carried-libraries test expects of real stored forms.
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stored.data() + 4), &packed,
                      reinterpret_cast<const Bytef*>(original.constData()), length, Z_BEST_SPEED),
            Z_OK);
  stored.resize(4 + qsizetype(packed));
  return stored;
}

QByteArray ReadFileBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // ASSERT in a void helper returns only from the helper, so the calling test continues but is
  // marked failed.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

std::optional<QString> RecordedVersion(const QString& folder, const QString& dataFile) {
  const QString recordPath = folder + QLatin1String(kVersionRecordName);
  if (!QFileInfo::exists(recordPath)) return std::nullopt;
  const QSettings record(recordPath, QSettings::IniFormat);
  // QSettings maps section and key to "section/key", so this reads key ver in the section named
  // after the file.
  const QVariant value = record.value(dataFile + QStringLiteral("/ver"));
  return value.isValid() ? std::optional(value.toString()) : std::nullopt;
}
