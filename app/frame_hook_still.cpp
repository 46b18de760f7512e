#include "app/frame_hook_still.h"

#include <limits>

QString StillPictureFileName(const QString& folder, const QString& number, const QString& type) {
  return folder + number + QLatin1Char('.') + type;
}

std::optional<QString> NextPictureNumber(const QString& number) {
  bool ok = false;
  const qlonglong value = number.toLongLong(&ok, 10);
  if (!ok || value < 0 || value == std::numeric_limits<qlonglong>::max()) return std::nullopt;
  return QString::number(value + 1).rightJustified(3, QLatin1Char('0'));
}

StillPictureNumber::StillPictureNumber(QString text) : text_(std::move(text)) {}

void StillPictureNumber::Set(const QString& text) {
  std::lock_guard lock(mutex_);
  text_ = text;
}

QString StillPictureNumber::Text() const {
  std::lock_guard lock(mutex_);
  return text_;
}

QString StillPictureNumber::TakeForPicture() {
  std::lock_guard lock(mutex_);
  text_ = text_.trimmed();
  if (text_.isEmpty()) text_ = QStringLiteral("001");
  return text_;
}

bool StillPictureNumber::AdvancePast(const QString& used) {
  const std::optional<QString> next = NextPictureNumber(used);
  if (!next) return false;
  std::lock_guard lock(mutex_);
  text_ = *next;
  return true;
}
