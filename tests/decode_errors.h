#pragma once
// What the ffmpeg tool complains about while decoding a whole file; empty for a complete, clean
// file. Shared by the test programs that check recordings end to end.

#include <QProcess>
#include <QString>

inline QString DecodeErrors(const QString& file) {
  QProcess decode;
  decode.start("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
  decode.waitForFinished(120'000);
  return QString::fromUtf8(decode.readAllStandardError()).trimmed();
}
