/*
 * Puts a "..." tool button inside a line edit's right end and raises buttonClicked both from the
 * button and from a double click. The text font setter keeps the requested font whole but shows it
 * at the edit's original pixel size.
 */
#include "app/button_edit.h"

#include <QFontInfo>
#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

TButtonEdit::TButtonEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setText(QStringLiteral("..."));
  button_->setCursor(Qt::ArrowCursor);
  button_->setFocusPolicy(Qt::NoFocus);
  connect(button_, &QToolButton::clicked, this, &TButtonEdit::buttonClicked);
}

void TButtonEdit::SetTextFont(const QFont& font) {
  // The size is taken only on the first call, while the edit still shows its own font; a later
  // call would read back the size already imposed.
  if (!textFont_) shownPixelSize_ = QFontInfo(this->font()).pixelSize();
  textFont_ = font;
  QFont shown = font;
  shown.setPixelSize(shownPixelSize_);
  setFont(shown);
}

QFont TButtonEdit::TextFont() const { return textFont_.value_or(font()); }

void TButtonEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  emit buttonClicked();
}

void TButtonEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // The button is square and sits 2 pixels inside the edit: a 24-pixel-high edit gets a 20x20
  // button at x = width - 22 and a right text margin of 22.
  const int side = height() - 4;
  button_->setGeometry(width() - side - 2, 2, side, side);
  // Keep typed text clear of the button.
  setTextMargins(0, 0, side + 2, 0);
}
