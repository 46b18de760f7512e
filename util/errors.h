#pragma once
// The error the helpers raise: its text is the message the user sees, Chinese included.

#include <QString>

#include <stdexcept>

class VexloError : public std::runtime_error {
 public:
  explicit VexloError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}

  // The same text as what(), without a round trip through UTF-8.
  const QString& message() const noexcept { return message_; }

 private:
  QString message_;
};
