#pragma once
// A titled group of radio buttons with one selected item index, laid out row by row, as they
// are read: with three columns, items 0-2 fill the top row left to right, 3-5 the middle, 6-8
// the bottom, so each of the nine watermark positions stands in the cell its label names. The
// index and count are Qt properties so that code without access to this class (the placement
// persistence) can read and set them.

#include <QGroupBox>
#include <QStringList>
#include <QVector>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
  Q_PROPERTY(int itemCount READ itemCount)

 public:
  TRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent = nullptr);

  int itemIndex() const;
  // An index outside 0..itemCount()-1 clears the selection (-1), as an empty choice.
  void setItemIndex(int index);
  int itemCount() const;
  QRadioButton* item(int index) const;

 signals:
  void itemIndexChanged(int index);

 private:
  QButtonGroup* buttons_;
  QVector<QRadioButton*> items_;
};
