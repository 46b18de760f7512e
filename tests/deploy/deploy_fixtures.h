#pragma once
// Shared pieces of the deployment tests: a private home folder and stored forms made on the spot.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// Readable QString values in assertion messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// Points HOME and XDG_DATA_HOME into a fresh temporary folder for the test's duration.
class PrivateHomeTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QString Path(const QString& relative) const { return dir_.filePath(relative); }
  QString Root() const { return dir_.path() + u'/'; }

 private:
  QTemporaryDir dir_;
  std::optional<QByteArray> savedHome_;
  std::optional<QByteArray> savedDataHome_;
};

// The stored form of `original`: 4-byte little-endian length, then a zlib stream at level 1.
QByteArray StoredForm(const QByteArray& original);

QByteArray ReadFileBytes(const QString& path);
void WriteFileBytes(const QString& path, const QByteArray& bytes);
// Value of "ver" in section `dataFile` of the version record in `folder`; nullopt when absent.
std::optional<QString> RecordedVersion(const QString& folder, const QString& dataFile);
