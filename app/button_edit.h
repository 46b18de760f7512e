#pragma once
// A line edit with a small button at its right end. Pressing the button or double-clicking
// the text raises buttonClicked(), so both open the same chooser.

#include <QLineEdit>

class QToolButton;

class TButtonEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit TButtonEdit(QWidget* parent = nullptr);
  QToolButton* button() const { return button_; }

 signals:
  void buttonClicked();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* button_;
};
