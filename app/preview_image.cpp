#include "app/preview_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

PreviewImage::PreviewImage(QWidget* parent) : QLabel(parent) { setAlignment(Qt::AlignCenter); }

void PreviewImage::SetPicture(const QImage& picture) {
  const bool resized = picture.size() != picture_.size();
  const QRect before = PictureRect();
  picture_ = picture;
  CoverWhenOpaque();
  if (resized) {
    SetShownPart(picture_.rect());
    updateGeometry();
    update(before.united(PictureRect()));
  } else {
    update(PictureRect());
  }
}

QSize PreviewImage::sizeHint() const {
  const QMargins margins = contentsMargins();
  return picture_.size().grownBy(margins);
}

QSize PreviewImage::minimumSizeHint() const { return sizeHint(); }

QRect PreviewImage::PictureRect() const {
  return QStyle::alignedRect(layoutDirection(), alignment(), picture_.size(), contentsRect());
}

void PreviewImage::CoverWhenOpaque() {
  // A frame is opaque: where it covers the whole widget, Qt need not paint the parent's
  // background under it first, which for a large frame costs as much as drawing it.
  const bool opaque = !picture_.isNull() && !picture_.hasAlphaChannel() && PictureRect().contains(rect());
  setAttribute(Qt::WA_OpaquePaintEvent, opaque);
}

void PreviewImage::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  CoverWhenOpaque();
}

void PreviewImage::SetShownPart(const QRect& part) {
  if (part == shownPart_) return;
  shownPart_ = part;
  emit ShownPartChanged();
}

void PreviewImage::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);  // the frame a label may have
  if (picture_.isNull()) return;
  const QRect placed = PictureRect();
  // Whatever scrolling, resizing or covering changed, it is painted next; the part seen from
  // now on is known here.
  SetShownPart((visibleRegion().boundingRect() & placed).translated(-placed.topLeft()));
  const QRect visible = placed & event->rect();
  if (visible.isEmpty()) return;
  QPainter painter(this);
  painter.drawImage(visible, picture_, visible.translated(-placed.topLeft()));
}
