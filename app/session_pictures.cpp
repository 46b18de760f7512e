/*
 * Holds the decoded pictures and keeps photoFrame_ as the chosen frame, else the built-in one,
 * stretched to the session's frame size. Each setter that affects it rescales it at once.
 */
#include "app/session_pictures.h"

#include "util/errors.h"
#include "util/pictures.h"

namespace {

QImage DecodePicture(const QString& file) {
  QImage decoded;
  try {
    LoadPictureFile(file, decoded);
  } catch (const VexloError& error) {
    // Rethrows the decode error with the file path on its own line, ahead of the original message.
    throw VexloError(QStringLiteral("图片文件不能读取\r\n") + file + QStringLiteral("\r\n") + error.message());
  }
  return decoded;
}

}  // namespace

void SessionPictures::SetBuiltInPhotoFrame(QImage picture) {
  builtIn_ = std::move(picture);
  ScalePhotoFrame();
}

void SessionPictures::ChoosePhotoFrame(const QString& file) {
  // A throwing decode leaves chosen_ and the scaled frame as they were, because the assignment
  // never happens.
  chosen_ = DecodePicture(file);
  ScalePhotoFrame();
}

void SessionPictures::LoadWatermark(const QString& file) { watermark_ = DecodePicture(file); }

void SessionPictures::ForgetWatermark() { watermark_ = QImage(); }

void SessionPictures::SetFrameSize(QSize size) {
  if (size == frameSize_) return;
  frameSize_ = size;
  ScalePhotoFrame();
}

// frameSize_ is left as it is, so pictures set later are scaled to the last size.
void SessionPictures::Clear() {
  builtIn_ = QImage();
  chosen_ = QImage();
  photoFrame_ = QImage();
  watermark_ = QImage();
}

void SessionPictures::ScalePhotoFrame() {
  photoFrame_ = chosen_.isNull() ? builtIn_ : chosen_;
  // Until a valid size is set, the frame keeps the picture's own size.
  if (frameSize_.isValid()) StretchBitmap(photoFrame_, frameSize_.width(), frameSize_.height());
}
