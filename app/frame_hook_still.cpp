/*
 * Builds still-picture file names and keeps the next picture number, which the hook's worker and
 * the window both reach, behind one mutex. Numbers are decimal digits only, at most nine, and kept
 * padded to at least three. A picture takes the first number whose file does not exist yet, and
 * only a saved picture moves the number on.
 */
#include "app/frame_hook_still.h"

#include <QFileInfo>

namespace {
constexpr int MostPictureNumberDigits = 9;  // what the number box takes; no overflow on the way
}  // namespace

QString StillPictureFileName(const QString& folder, const QString& number, const QString& type) {
  // The separator is added only when the folder is an existing directory without a trailing slash.
  // Otherwise the folder is used as a name prefix: "/tmp/pics" not being a directory gives
  // "/tmp/pics12.jpg".
  const bool namesFolder = !folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) &&
                           !folder.endsWith(QLatin1Char('\\')) && QFileInfo(folder).isDir();
  return folder + (namesFolder ? QStringLiteral("/") : QString()) + number + QLatin1Char('.') + type;
}

std::optional<QString> PictureNumberText(const QString& typed) {
  const QString digits = typed.trimmed();
  if (digits.isEmpty()) return QStringLiteral("001");
  if (digits.size() > MostPictureNumberDigits) return std::nullopt;
  for (QChar c : digits) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  // Leading zeros go, then padding to three: "0007" gives "007", and "1234" stays "1234".
  return QString::number(digits.toLongLong()).rightJustified(3, QLatin1Char('0'));
}

std::optional<QString> NextPictureNumber(const QString& number) {
  const std::optional<QString> current = PictureNumberText(number);
  if (!current) return std::nullopt;
  // "099" gives "100".
  return QString::number(current->toLongLong() + 1).rightJustified(3, QLatin1Char('0'));
}

bool StillPictureNumber::Set(const QString& text) {
  const std::optional<QString> number = PictureNumberText(text);
  if (!number) return false;
  std::lock_guard lock(mutex_);
  text_ = *number;
  return true;
}

QString StillPictureNumber::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

QString StillPictureNumber::TakeForPicture(const std::function<bool(const QString& number)>& taken) {
  std::lock_guard lock(mutex_);
  while (taken(text_)) text_ = *NextPictureNumber(text_);
  return text_;
}

// The next number is taken from `used`, not from the current text, so a number typed meanwhile is
// overwritten.
bool StillPictureNumber::AdvancePast(const QString& used) {
  const std::optional<QString> next = NextPictureNumber(used);
  if (!next) return false;
  std::lock_guard lock(mutex_);
  text_ = *next;
  return true;
}
