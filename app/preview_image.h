#pragma once
// The window's live picture. A frame arrives as a Format_RGB32 image, which the raster engine
// copies to the screen as it is; the image is painted directly (no pixmap is made of it, which
// would convert every frame) and only where the widget is exposed. It lays out like a label
// showing a picture: as large as the picture, centred in the space it gets. It tells which part
// of the picture can be seen, so that only that part of each frame needs to be made.

#include <QImage>
#include <QLabel>

class PreviewImage : public QLabel {
  Q_OBJECT

 public:
  explicit PreviewImage(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // The part of the picture that the last painting could show, in the picture's pixels; all of
  // it until the picture of this size has been painted.
  QRect ShownPart() const { return shownPart_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void ShownPartChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect PictureRect() const;
  void CoverWhenOpaque();

  void SetShownPart(const QRect& part);

  QImage picture_;
  QRect shownPart_;
};
