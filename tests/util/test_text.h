#pragma once
// Text helpers for the tests: QString shown as text in failure messages, byte literals with zeros.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// A literal with embedded zero bytes, all of them kept.
template <std::size_t N>
QByteArray WithZeros(const char (&text)[N]) {
  return QByteArray(text, N - 1);
}
