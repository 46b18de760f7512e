/*
 * Builds a titled group of radio buttons that are registered in an exclusive QButtonGroup under
 * ids equal to their positions. The group's checked id is therefore the item index, and its
 * toggles become itemIndexChanged.
 */
#include "app/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), buttons_(new QButtonGroup(this)) {
  // A zero or negative column count falls back to one column, so the division and remainder below
  // always have a positive divisor.
  const int perRow = columns > 0 ? columns : 1;
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 2, 4, 2);
  grid->setSpacing(2);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    buttons_->addButton(button, i);
    // Items are placed row by row: with three columns, item 4 goes to row 1, column 1.
    grid->addWidget(button, i / perRow, i % perRow);
    items_.push_back(button);
  }
  // Only the newly checked button's toggle is passed on; the one being unchecked is ignored, so a
  // change emits once.
  connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit itemIndexChanged(id);
  });
}

int TRadioGroup::itemIndex() const { return buttons_->checkedId(); }

void TRadioGroup::setItemIndex(int index) {
  if (index == itemIndex()) return;
  if (index >= 0 && index < items_.size()) {
    // Checking the button emits itemIndexChanged through the idToggled connection, so nothing is
    // emitted here.
    items_[index]->setChecked(true);
    return;
  }
  // An exclusive group cannot uncheck its last button; lift that for the moment.
  buttons_->setExclusive(false);
  for (QRadioButton* button : items_) button->setChecked(false);
  buttons_->setExclusive(true);
  emit itemIndexChanged(-1);
}

int TRadioGroup::itemCount() const { return static_cast<int>(items_.size()); }

QRadioButton* TRadioGroup::item(int index) const { return items_.value(index, nullptr); }
