/*
 * Builds a widget tree for tests that read and write control state by object name. TestForm puts a
 * two-page QTabWidget inside one top-level QWidget, creates each control with a non-default
 * starting value, and keeps a raw pointer to each one. Qt parenting makes form own every control,
 * so they are destroyed together with the struct. TestRadioGroup exposes its checked button as a
 * real int property. rg_dyn imitates that group with dynamic properties only, so tests can cover
 * both cases.
 */
#pragma once
// A window with one control of every kind the placement keeps, plus what it must leave alone.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <vector>

// Like the window's radio group: buttons inside a group box, the choice as "itemIndex".
class TestRadioGroup : public QGroupBox {
  Q_OBJECT
  Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex)
  Q_PROPERTY(int itemCount READ itemCount)

 public:
  // Each button gets its index as text and the name rg_item<i>. buttons_ keeps them in creation
  // order, and itemIndex and setItemIndex rely on that order.
  TestRadioGroup(int count, QWidget* parent) : QGroupBox(parent) {
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < count; ++i) {
      buttons_.push_back(new QRadioButton(QString::number(i), this));
      buttons_.back()->setObjectName(QString("rg_item%1").arg(i));
      layout->addWidget(buttons_.back());
    }
  }
  // Gives the first checked button in creation order, or -1 when none is checked, as right after
  // construction.
  int itemIndex() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (buttons_[i]->isChecked()) return int(i);
    return -1;
  }
  // An index outside 0..count-1, such as -1, leaves every button unchecked. Exclusivity comes back
  // on for each button right after setChecked, so clicks by the user stay exclusive.
  void setItemIndex(int index) {
    for (size_t i = 0; i < buttons_.size(); ++i) {
      buttons_[i]->setAutoExclusive(false);  // lets -1 clear the choice
      buttons_[i]->setChecked(int(i) == index);
      buttons_[i]->setAutoExclusive(true);
    }
  }
  int itemCount() const { return int(buttons_.size()); }

 private:
  std::vector<QRadioButton*> buttons_;
};

// A line edit with a button inside, as the window's watermark editors are.
class TestButtonEdit : public QLineEdit {
 public:
  explicit TestButtonEdit(QWidget* parent) : QLineEdit(parent) {
    auto* button = new QToolButton(this);
    button->setObjectName("button");
    button->setCheckable(true);
  }
};

// Holds no state beyond form. Every pointer below points into form's tree and is valid only while
// the struct lives.
struct TestForm {
  TestForm() {
    form.setObjectName("F_test");
    auto* tabs = new QTabWidget(&form);
    tabs->setObjectName("tabs");
    auto* page1 = new QWidget;
    page1->setObjectName("page1");
    tabs->addTab(page1, "1");
    auto* page2 = new QWidget;
    page2->setObjectName("page2");
    tabs->addTab(page2, "2");

    edit = Named(new QLineEdit(page1), "E_text");
    password = Named(new QLineEdit(page1), "P_pass");
    password->setEchoMode(QLineEdit::Password);
    spin = Named(new QSpinBox(page1), "se");
    // The range is set before the value. This keeps values above QSpinBox's default maximum of 99
    // reachable for later writes.
    spin->setRange(1, 99999);
    spin->setValue(40);
    list = Named(new QComboBox(page1), "cb_list");
    list->addItems({"mp4", "avi", "flv", "swf"});
    // -1 leaves no item selected although four were added. This is a state distinct from index 0.
    list->setCurrentIndex(-1);
    editable = Named(new QComboBox(page1), "cb_edit");
    editable->setEditable(true);
    editable->addItems({"one", "two"});

    check = Named(new QCheckBox(page2), "chk");
    auto* box = Named(new QGroupBox(page2), "box");
    radio1 = Named(new QRadioButton(box), "rb1");
    radio2 = Named(new QRadioButton(box), "rb2");
    radio1->setChecked(true);
    group = Named(new TestRadioGroup(9, page2), "rg");
    // Index 4 of 9 buttons, so the fifth button starts checked.
    group->setItemIndex(4);
    dynamicGroup = Named(new QGroupBox(page2), "rg_dyn");
    // QGroupBox declares neither name, so setProperty creates dynamic properties. Reading
    // "itemIndex" by name gives 1 and "itemCount" gives 3, with no radio buttons behind them.
    dynamicGroup->setProperty("itemIndex", 1);
    dynamicGroup->setProperty("itemCount", 3);
    buttonEdit = Named(new TestButtonEdit(page2), "RzButtonEdit2");

    // Sits directly under form, outside the tabs, and carries a dynamic "tag" property of 1.
    skipped = Named(new QLineEdit(&form), "E_skip");
    skipped->setProperty("tag", 1);

    // A QDialog with a parent is still a separate top-level window, yet it remains a QObject child
    // of form. ownedCheck is therefore reachable from form only through the dialog.
    owned = Named(new QDialog(&form), "D_owned");
    ownedCheck = Named(new QCheckBox(owned), "chk_owned");
  }

  // Sets the name and returns the same pointer typed as W, so creating, naming and storing fit in
  // one expression.
  template <typename W>
  static W* Named(W* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
  }

  QWidget form;
  QLineEdit* edit;
  QLineEdit* password;
  QSpinBox* spin;
  QComboBox* list;
  QComboBox* editable;
  QCheckBox* check;
  QRadioButton* radio1;
  QRadioButton* radio2;
  TestRadioGroup* group;
  QGroupBox* dynamicGroup;
  TestButtonEdit* buttonEdit;
  QLineEdit* skipped;
  QDialog* owned;
  QCheckBox* ownedCheck;
};
