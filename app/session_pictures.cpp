#include "app/session_pictures.h"

#include "util/pictures.h"

void SessionPictures::SetBuiltInPhotoFrame(QImage picture) {
  builtIn_ = std::move(picture);
  ScalePhotoFrame();
}

void SessionPictures::ChoosePhotoFrame(const QString& file) {
  QImage decoded;
  LoadPictureFile(file, decoded);
  chosen_ = std::move(decoded);
  ScalePhotoFrame();
}

void SessionPictures::LoadWatermark(const QString& file) {
  QImage decoded;
  LoadPictureFile(file, decoded);
  watermark_ = std::move(decoded);
}

void SessionPictures::SetFrameSize(QSize size) {
  if (size == frameSize_) return;
  frameSize_ = size;
  ScalePhotoFrame();
}

void SessionPictures::Clear() {
  builtIn_ = QImage();
  chosen_ = QImage();
  photoFrame_ = QImage();
  watermark_ = QImage();
}

void SessionPictures::ScalePhotoFrame() {
  photoFrame_ = chosen_.isNull() ? builtIn_ : chosen_;
  if (frameSize_.isValid()) StretchBitmap(photoFrame_, frameSize_.width(), frameSize_.height());
}
