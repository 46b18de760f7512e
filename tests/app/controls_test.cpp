// The window's controls: names, kinds, captions, limits and the two small control classes.

#include "window_fixture.h"

#include "app/button_edit.h"
#include "app/radio_group.h"
#include "tests/position_labels.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

namespace {

// The visible text of a control, whatever its kind.
QString CaptionOf(const QObject* object) {
  for (const char* property : {"text", "title"}) {
    const QVariant value = object->property(property);
    if (value.isValid()) return value.toString();
  }
  return {};
}

}  // namespace

TEST_F(WindowTest, EveryControlCarriesItsDesignNameKindAndCaption) {
  struct Expected {
    const char* name;
    const char* kind;
    const char* caption;  // nullptr: not looked at
  };
  const Expected controls[] = {
      {"MainMenu1", "QMenuBar", nullptr},
      {"N2", "QAction", "退出"},
      {"N29", "QAction", "使用像框"},
      {"N26", "QAction", "选择像框图片"},
      {"CameraSettingsItem", "QAction", "摄像头设置…"},
      {"N31", "QAction", "不使用皮肤"},
      {"N6", "QAction", "使用说明"},
      {"N7", "QAction", "软件许可协议"},
      {"N27", "QAction", nullptr},
      {"N4", "QAction", "关于"},
      {"Panel2", "QFrame", nullptr},
      {"Label2", "QLabel", "图片路径"},
      {"E_bmp", "QLineEdit", nullptr},
      {"e_index", "QLineEdit", "001"},
      {"Label9", "QLabel", "."},
      {"cb_bmp", "QComboBox", nullptr},
      {"Label3", "QLabel", "录像路径"},
      {"E_avi", "QLineEdit", nullptr},
      {"Label8", "QLabel", "."},
      {"cb_file", "QComboBox", nullptr},
      {"btn_open", "QPushButton", "连接设备"},
      {"btn_close", "QPushButton", "关闭设备"},
      {"B_exit", "QPushButton", "退出"},
      {"Panel3", "QLabel", nullptr},
      {"Label4", "QLabel", ""},
      {"ScrollBox1", "QScrollArea", nullptr},
      {"pnl1", "QFrame", nullptr},
      {"img1", "QLabel", nullptr},
      {"Panel1", "QWidget", nullptr},
      {"PageControl1", "QTabWidget", nullptr},
      {"TabSheet1", "QWidget", nullptr},
      {"e_frame", "QSpinBox", nullptr},
      {"se1", "QSpinBox", nullptr},
      {"se2", "QSpinBox", nullptr},
      {"RadioButton1", "QRadioButton", "使用directshow"},
      {"RadioButton2", "QRadioButton", "使用vfw"},
      {"CheckBox1", "QCheckBox", "高画质"},
      {"TabSheet2", "QWidget", nullptr},
      {"rg", "TRadioGroup", "音源控制"},
      {"pgc1", "QTabWidget", nullptr},
      {"ts1", "QWidget", nullptr},
      {"chk1", "QCheckBox", "图片水印"},
      {"rg1", "TRadioGroup", "图片水印位置"},
      {"Label1", "QLabel", "图片路径"},
      {"RzButtonEdit1", "TButtonEdit", ""},
      {"ts2", "QWidget", nullptr},
      {"chk2", "QCheckBox", "文字水印"},
      {"rg3", "TRadioGroup", "文字水印位置"},
      {"Label5", "QLabel", "文字内容"},
      {"RzButtonEdit2", "TButtonEdit", ""},
      {"B_bmp", "QPushButton", "捕作图片"},
      {"B_avi_start", "QPushButton", "开始录像"},
      {"b_avi_stop", "QPushButton", "停止录像"},
      {"Timer1", "QTimer", nullptr},
  };
  TF_main window;
  EXPECT_EQ(window.objectName(), "F_main");
  EXPECT_EQ(window.windowTitle(), "视频捕捉系统");
  for (const Expected& control : controls) {
    SCOPED_TRACE(std::string(control.name));
    const QList<QObject*> found = window.findChildren<QObject*>(control.name);
    ASSERT_EQ(found.size(), 1) << "one control of that name";
    EXPECT_TRUE(found[0]->inherits(control.kind)) << found[0]->metaObject()->className();
    if (control.caption) {
      EXPECT_EQ(CaptionOf(found[0]), QString::fromUtf8(control.caption));
    }
  }
}

TEST_F(WindowTest, DesignValuesLimitsAndButtonStates) {
  TF_main window;
  struct Spin {
    QSpinBox* spin;
    int minimum, maximum, value;
  };
  for (const Spin& s : {Spin{window.e_frame, 1, 99999, 40}, Spin{window.se1, 50, 3000, 640},
                        Spin{window.se2, 50, 3000, 480}}) {
    SCOPED_TRACE(s.spin->objectName().toStdString());
    EXPECT_EQ(s.spin->minimum(), s.minimum);
    EXPECT_EQ(s.spin->maximum(), s.maximum);
    EXPECT_EQ(s.spin->value(), s.value);
  }
  EXPECT_EQ(window.E_bmp->maxLength(), 100);
  EXPECT_EQ(window.e_index->maxLength(), 9);  // numbers grow past 999
  EXPECT_GE(window.e_index->width(), window.e_index->fontMetrics().horizontalAdvance("00000"));
  EXPECT_EQ(window.cb_bmp->currentText(), "jpg");
  EXPECT_EQ(window.cb_bmp->count(), 2);
  EXPECT_EQ(window.cb_file->count(), 4);
  EXPECT_EQ(window.cb_file->itemText(3), "swf");
  EXPECT_FALSE(window.cb_bmp->isEditable());
  EXPECT_FALSE(window.cb_file->isEditable());
  EXPECT_TRUE(window.RadioButton1->isChecked());
  EXPECT_FALSE(window.CheckBox1->isChecked());
  EXPECT_EQ(window.rg->itemIndex(), 0);
  EXPECT_EQ(window.rg->itemCount(), 5);
  EXPECT_EQ(window.rg->item(4)->text(), "不录制声音");
  EXPECT_EQ(window.rg1->itemIndex(), 4);
  EXPECT_EQ(window.rg3->itemIndex(), 4);
  EXPECT_FALSE(window.chk1->isChecked());
  EXPECT_FALSE(window.chk2->isChecked());
  EXPECT_TRUE(window.N29->isChecked());
  EXPECT_FALSE(window.N31->isChecked());
  EXPECT_EQ(window.pgc1->tabPosition(), QTabWidget::West);
  EXPECT_EQ(window.Panel1->width(), 212);
  EXPECT_EQ(window.PageControl1->tabText(0), "录像设置");
  EXPECT_EQ(window.PageControl1->tabText(1), "录像音源");

  struct Buttons {
    SessionButtonState state;
    bool open, close, still, start, stop;
  };
  // At design the window is idle.
  EXPECT_TRUE(window.btn_open->isEnabled());
  EXPECT_FALSE(window.btn_close->isEnabled() || window.B_bmp->isEnabled() || window.B_avi_start->isEnabled() ||
               window.b_avi_stop->isEnabled());
  for (const Buttons& b : {Buttons{SessionButtonState::Previewing, false, true, true, true, false},
                           Buttons{SessionButtonState::Recording, false, false, false, false, true},
                           Buttons{SessionButtonState::Idle, true, false, false, false, false}}) {
    window.SetSessionButtons(b.state);
    EXPECT_EQ(window.btn_open->isEnabled(), b.open);
    EXPECT_EQ(window.btn_close->isEnabled(), b.close);
    EXPECT_EQ(window.B_bmp->isEnabled(), b.still);
    EXPECT_EQ(window.B_avi_start->isEnabled(), b.start);
    EXPECT_EQ(window.b_avi_stop->isEnabled(), b.stop);
  }
}

TEST(RadioGroup, LaysItemsOutRowByRow) {
  const QStringList items = {"0", "1", "2", "3", "4", "5", "6", "7", "8"};
  TRadioGroup group("g", items, 3);
  group.resize(300, 120);
  group.show();
  QApplication::processEvents();
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    const QPoint at = group.item(i)->pos();
    const int row = i / 3, column = i % 3;
    if (column > 0) {
      EXPECT_EQ(at.y(), group.item(i - 1)->pos().y()) << "same row as the item before it";
      EXPECT_GT(at.x(), group.item(i - 1)->pos().x()) << "right of the item before it";
    }
    if (row > 0) {
      EXPECT_GT(at.y(), group.item(i - 3)->pos().y()) << "below the item three before";
      EXPECT_EQ(at.x(), group.item(i - 3)->pos().x());
    }
  }
}

// Each of the nine position labels stands in the cell it names: "左上" top left ... "右下"
// bottom right, "中间" in the middle.
TEST(RadioGroup, EachWatermarkPositionLabelStandsInTheCellItNames) {
  TF_main window;  // not shown: its start-up would look for a camera
  for (TRadioGroup* group : {window.rg1, window.rg3}) {
    SCOPED_TRACE(group->objectName().toStdString());
    ASSERT_EQ(group->itemCount(), 9);
    group->resize(group->sizeHint());
    group->layout()->activate();
    for (int i = 0; i < 9; ++i) {
      const QString label = group->item(i)->text();
      const QPoint cell = CellNamedBy(label), at = group->item(i)->pos();
      ASSERT_NE(cell, QPoint(-1, -1)) << label.toStdString();
      for (int j = 0; j < i; ++j) {
        const QString other = group->item(j)->text();
        const QPoint otherCell = CellNamedBy(other), otherAt = group->item(j)->pos();
        SCOPED_TRACE(label.toStdString() + " / " + other.toStdString());
        EXPECT_EQ(cell.x() < otherCell.x(), at.x() < otherAt.x());
        EXPECT_EQ(cell.x() == otherCell.x(), at.x() == otherAt.x());
        EXPECT_EQ(cell.y() < otherCell.y(), at.y() < otherAt.y());
        EXPECT_EQ(cell.y() == otherCell.y(), at.y() == otherAt.y());
      }
    }
  }
}

TEST(RadioGroup, IndexWorksThroughPropertiesAndClicks) {
  TRadioGroup group("g", {"a", "b", "c"}, 1);
  QSignalSpy changed(&group, &TRadioGroup::itemIndexChanged);
  EXPECT_EQ(group.property("itemIndex").toInt(), -1);
  EXPECT_EQ(group.property("itemCount").toInt(), 3);
  ASSERT_TRUE(group.setProperty("itemIndex", 2));
  EXPECT_TRUE(group.item(2)->isChecked());
  group.item(0)->click();
  EXPECT_EQ(group.itemIndex(), 0);
  group.setItemIndex(7);
  EXPECT_EQ(group.itemIndex(), -1) << "an index outside the items selects nothing";
  EXPECT_FALSE(group.item(0)->isChecked());
  EXPECT_EQ(changed.size(), 3);
}

TEST(ButtonEdit, ButtonAndDoubleClickBothRaiseTheChooser) {
  TButtonEdit edit;
  edit.resize(160, 24);
  edit.show();
  QSignalSpy raised(&edit, &TButtonEdit::buttonClicked);
  edit.button()->click();
  EXPECT_EQ(raised.size(), 1);
  QTest::mouseDClick(&edit, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(raised.size(), 2);
  EXPECT_TRUE(edit.button()->geometry().right() < edit.width()) << "the button sits inside the edit";
}
