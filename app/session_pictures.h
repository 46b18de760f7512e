#pragma once
// The photo frame and the picture watermark of the capture sessions. They are decoded when
// chosen and the photo frame is scaled when it or the session's frame size changes; the frame
// hook receives them as shared pictures that nobody changes any more.

#include <QImage>
#include <QSize>
#include <QString>

class SessionPictures {
 public:
  // The built-in photo frame, used until a picture of the user's is chosen.
  void SetBuiltInPhotoFrame(QImage picture);
  // Decodes the user's photo frame; a picture that cannot be decoded raises an error naming the
  // file and the reason, and changes nothing.
  void ChoosePhotoFrame(const QString& file);
  // Decodes the picture watermark; raises like the photo frame.
  void LoadWatermark(const QString& file);
  void ForgetWatermark();
  void SetFrameSize(QSize size);
  // Forgets every picture.
  void Clear();

  const QImage& BuiltInPhotoFrame() const { return builtIn_; }
  const QImage& ChosenPhotoFrame() const { return chosen_; }
  // The chosen photo frame, else the built-in one, at the frame size once one is set.
  const QImage& PhotoFrame() const { return photoFrame_; }
  const QImage& Watermark() const { return watermark_; }

 private:
  void ScalePhotoFrame();

  QImage builtIn_;
  QImage chosen_;
  QImage photoFrame_;
  QImage watermark_;
  QSize frameSize_;
};
