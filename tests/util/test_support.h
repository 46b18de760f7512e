#pragma once
// Small helpers of the util tests: QString shown as text in failure messages, byte literals with
// zeros, and fixture files written and read in one call.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A literal with embedded zero bytes, all of them kept.
template <std::size_t N>
QByteArray WithZeros(const char (&text)[N]) {
  return QByteArray(text, N - 1);
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
