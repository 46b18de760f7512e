#pragma once
// A line edit with a small button at its right end. Pressing the button or double-clicking
// the text raises buttonClicked(), so both open the same chooser.

#include <QLineEdit>

#include <optional>

class QToolButton;

class TButtonEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TButtonEdit(QWidget* parent = nullptr);
  QToolButton* button() const { return button_; }

  // The font the text is meant in (the text watermark's), kept whole; the edit shows the text in
  // it at the size of the edit's own font, so a large font neither grows the edit nor pushes the
  // controls below it down. Until one is set, the edit's own font.
  void SetTextFont(const QFont& font);
  QFont TextFont() const;

 signals:
  void buttonClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* button_;
  std::optional<QFont> textFont_;
  int shownPixelSize_ = 0;  // of the edit's own font, taken when the first text font is set
};
