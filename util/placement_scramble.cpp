// The reversible scrambling of password edits in the placement file. It hides a text from a
// casual look at the file; it is not encryption.

#include "util/errors.h"
#include "util/placement.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

constexpr int kKeyLength = 16;

// Key characters are the digits '0'..'9'; each byte of the text is XORed with its digit's value.
QByteArray XorWithKey(const QByteArray& key, QByteArray bytes) {
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ (key[i % kKeyLength] - '0'));
  return bytes;
}

}  // namespace

QString ScrambleText(const QString& text) {
  QByteArray key(kKeyLength, '0');
  for (char& digit : key) digit = char('0' + QRandomGenerator::global()->bounded(10));
  const QByteArray body = text.toUtf8();
  const QByteArray prefixed = QByteArray::number(body.size()) + ',' + body;
  return QString::fromLatin1((key + XorWithKey(key, prefixed)).toHex().toUpper());
}

QString UnscrambleText(const QString& scrambled) {
  QString hex = scrambled.trimmed();
  if (hex.size() % 2 != 0) hex.chop(1);  // an odd last digit carries no byte
  static const QRegularExpression kHexDigits(QStringLiteral("^[0-9A-Fa-f]*$"));
  const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
  if (!kHexDigits.match(hex).hasMatch() || bytes.size() < kKeyLength)
    throw VexloError("Invalid scrambled text");
  const QByteArray key = bytes.left(kKeyLength);
  for (char digit : key)
    if (digit < '0' || digit > '9') throw VexloError("Invalid scrambled text");
  const QByteArray prefixed = XorWithKey(key, bytes.mid(kKeyLength));
  const qsizetype comma = prefixed.indexOf(',');
  if (comma < 0) throw VexloError("Invalid scrambled text");
  return QString::fromUtf8(prefixed.mid(comma + 1));
}
