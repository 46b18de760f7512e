#pragma once
// Still pictures: their file names and the number of the next picture.

#include <QString>

#include <mutex>
#include <optional>

// Folder text, number and type joined as they stand: "~/QoImage/" + "001" + "." + "jpg".
QString StillPictureFileName(const QString& folder, const QString& number, const QString& type);

// The number after `number` as decimal text of at least three digits ("099" -> "100",
// "999" -> "1000"); nothing when the text is not a decimal number.
std::optional<QString> NextPictureNumber(const QString& number);

// The number of the next still picture. It is shared by the window (which mirrors it in its
// number box and sets it when the user edits that box) and the frame hook (which takes and
// advances it on the worker thread), so two pictures taken in quick succession never get the
// same number, whenever the window gets round to showing the new value.
class StillPictureNumber {
 public:
  explicit StillPictureNumber(QString text = QStringLiteral("001"));
  void Set(const QString& text);
  QString Text() const;
  // Trims the number, "001" when nothing is left; stores and returns it.
  QString TakeForPicture();
  // Moves on to the number after `used`; false when `used` is not a number.
  bool AdvancePast(const QString& used);

 private:
  mutable std::mutex mutex_;
  QString text_;
};
