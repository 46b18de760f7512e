#pragma once
// Still pictures: their file names and the number of the next picture.

#include <QString>

#include <mutex>
#include <optional>

#include <functional>

// Folder text, number and type joined: "~/QoImage/" + "001" + "." + "jpg". A folder text that
// names an existing folder without the final "/" gets it, so the picture goes into that folder.
QString StillPictureFileName(const QString& folder, const QString& number, const QString& type);

// A picture number as the window takes it: blanks trimmed, nothing at all is 1, and only decimal
// digits (up to nine) are a number. Written with at least three digits ("7" -> "007"); nothing
// when the text is not a number.
std::optional<QString> PictureNumberText(const QString& typed);

// The number after `number` as decimal text of at least three digits ("099" -> "100",
// "999" -> "1000"); nothing when the text is not a number.
std::optional<QString> NextPictureNumber(const QString& number);

// The number of the next still picture. It is shared by the window (which mirrors it in its
// number box and sets it when the user edits that box) and the frame hook (which takes and
// advances it on the worker thread), so two pictures taken in quick succession never get the
// same number, whenever the window gets round to showing the new value.
class StillPictureNumber {
 public:
  StillPictureNumber() = default;
  // Takes a number as PictureNumberText reads it; a text that is not a number is refused
  // (false) and the number stays.
  bool Set(const QString& text);
  QString Text() const;
  // The first number from the current one on whose picture is not `taken` (an existing file is
  // never replaced); stores and returns it.
  QString TakeForPicture(const std::function<bool(const QString& number)>& taken);
  // Moves on to the number after `used`; false when `used` is not a number.
  bool AdvancePast(const QString& used);

 private:
  mutable std::mutex mutex_;
  QString text_ = QStringLiteral("001");
};
