/*
 * Builds the main capture window and passes its buttons and menu items on to a CaptureSession that
 * it owns. The constructor lays out the menu, the top bar, the picture area with its side panel
 * and the status bar, then wires the controls. ConnectHookInputs gathers every control the frame
 * hook reads into one HookInputsChanged signal for the session. Start-up work waits for the first
 * show: a one-shot use of Timer1 runs StartUp. StartUp places the window, restores saved values
 * and either connects the session or reports that there is no camera and closes. A close is held
 * off while the session is busy, and saving happens once.
 */
#include "app/main_window.h"

#include "app/about_window.h"
#include "app/button_edit.h"
#include "app/camera_modes.h"
#include "app/camera_settings_dialog.h"
#include "app/capture_session.h"
#include "app/control_values.h"
#include "app/frame_hook_still.h"
#include "app/help_texts.h"
#include "app/message_box.h"
#include "app/microphone_chooser.h"
#include "app/picture_chooser.h"
#include "app/preview_image.h"
#include "app/radio_group.h"
#include "app/settings_file.h"
#include "app/skin.h"
#include "app/sound_meters.h"
#include "app/video_device_count.h"
#include "app/window_fonts.h"
#include "platform/platform_services.h"
#include "util/file_helpers.h"
#include "util/ini_file.h"
#include "util/pictures.h"
#include "util/placement.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFontDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Replaces the window title at the first show.
const QString kCaption = QStringLiteral("Quillon ver:2.09");
// The status text shown while no device is connected.
const QString kIdleText = QStringLiteral("就绪。连接设备后可以录像和捕作图片");
// Qt resource path of the built-in frame picture. It is shown in the preview before any camera is
// connected and handed to the session as its built-in frame.
const QString kFramePicture = QStringLiteral(":/frames/photo_frame.png");
// The text watermark's font and colour, which the placement code does not keep.
const QString kWatermarkSection = QStringLiteral("watermark");
// Keys under kWatermarkSection, written when the user picks a font or colour and read back by
// RestoreWatermarkTextLook.
const QString kWatermarkFontKey = QStringLiteral("text_font");
const QString kWatermarkColourKey = QStringLiteral("text_color");
// Starting values of the delay, width and height boxes. They are also what
// RestoreDefaultsOfStoredValuesOutOfRange puts back for a stored value outside a box's range.
constexpr int kDefaultFrameDelay = 40;  // milliseconds
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// Placement leaves every control tagged with this alone; none of the window's controls is.
constexpr int kPlacementSkipTag = 1;

// Sets the object name and returns the widget with its own type, so creating and naming fit in one
// expression. RestoreDefaultsOfStoredValuesOutOfRange reads stored values under these names.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QLabel* Caption(const QString& text, const char* name, QWidget* parent) {
  return Named(new QLabel(text, parent), name);
}

QSpinBox* SpinEdit(const char* name, int minimum, int maximum, int value, QWidget* parent) {
  auto* spin = Named(new QSpinBox(parent), name);
  // The range is set before the value: a QSpinBox starts at 0..99, so setting 640 first would
  // clamp it to 99.
  spin->setRange(minimum, maximum);
  spin->setValue(value);
  return spin;
}

QPushButton* Button(const QString& caption, const char* name, bool enabled, QWidget* parent) {
  auto* button = Named(new QPushButton(caption, parent), name);
  button->setEnabled(enabled);
  return button;
}

// Nine positions, laid out in rows of three from top left to bottom right. Index 4 is the middle,
// the index each watermark group starts at and HookSnapshot's default position.
const QStringList kPositions = {QStringLiteral("左上"), QStringLiteral("中上"), QStringLiteral("右上"),
                                QStringLiteral("左中"), QStringLiteral("中间"), QStringLiteral("右中"),
                                QStringLiteral("左下"), QStringLiteral("中下"), QStringLiteral("右下")};

}  // namespace

TF_main::TF_main(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("F_main"));
  setWindowTitle(QStringLiteral("视频捕捉系统"));
  setFont(UiFont());
  resize(960, 699);

  BuildMenu();
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(BuildTopBar());
  layout->addWidget(BuildClientArea(), 1);
  layout->addWidget(BuildStatusBar());
  setCentralWidget(central);

  Timer1 = Named(new QTimer(this), "Timer1");
  // A 1 ms repeating timer. Timer1Timer stops it on its first tick, so it runs StartUp once, after
  // the show event has been handled.
  Timer1->setInterval(1);
  Timer1->setSingleShot(false);
  connect(Timer1, &QTimer::timeout, this, &TF_main::Timer1Timer);

  connect(btn_open, &QPushButton::clicked, this, &TF_main::btn_openClick);
  connect(btn_close, &QPushButton::clicked, this, &TF_main::btn_closeClick);
  connect(B_avi_start, &QPushButton::clicked, this, &TF_main::B_avi_startClick);
  connect(b_avi_stop, &QPushButton::clicked, this, &TF_main::b_avi_stopClick);
  connect(B_bmp, &QPushButton::clicked, this, &TF_main::B_bmpClick);
  connect(B_exit, &QPushButton::clicked, this, &TF_main::ExitClick);
  connect(RzButtonEdit1, &TButtonEdit::buttonClicked, this, &TF_main::RzButtonEdit1Click);
  connect(RzButtonEdit2, &TButtonEdit::buttonClicked, this, &TF_main::RzButtonEdit2Click);
  // swf recordings keep their own codecs.
  connect(cb_file, &QComboBox::currentTextChanged, this,
          [this](const QString& container) { cb_codec->setEnabled(container != QStringLiteral("swf")); });
  // Made after every widget exists and before ConnectHookInputs, which connects signals to the
  // session.
  session_ = std::make_unique<CaptureSession>(*this);
  ConnectHookInputs();
}

TF_main::~TF_main() = default;

void TF_main::BuildMenu() {
  MainMenu1 = Named(new QMenuBar(this), "MainMenu1");
  setMenuBar(MainMenu1);

  QMenu* file = MainMenu1->addMenu(QStringLiteral("文件"));
  N2 = Named(file->addAction(QStringLiteral("退出")), "N2");
  connect(N2, &QAction::triggered, this, &TF_main::ExitClick);

  QMenu* settings = MainMenu1->addMenu(QStringLiteral("设置"));
  N29 = Named(settings->addAction(QStringLiteral("使用像框")), "N29");
  N29->setCheckable(true);
  // Starts checked; StartUp replaces this with the value stored in the ini file when a camera is
  // present.
  N29->setChecked(true);
  // triggered fires only on the user's click, unlike the toggled used in ConnectHookInputs. The
  // setChecked in StartUp therefore neither writes the ini back nor loads a frame.
  connect(N29, &QAction::triggered, this, &TF_main::N29Click);
  N26 = Named(settings->addAction(QStringLiteral("选择像框图片")), "N26");
  connect(N26, &QAction::triggered, this, &TF_main::N26Click);
  CameraSettingsItem = Named(settings->addAction(QStringLiteral("摄像头设置…")), "CameraSettingsItem");
  connect(CameraSettingsItem, &QAction::triggered, this, &TF_main::CameraSettingsItemClick);
  // Enabled again each time the menu opens, from whatever SettingsCamera gives at that moment.
  connect(settings, &QMenu::aboutToShow, this, &TF_main::UpdateCameraSettingsItem);

  QMenu* window = MainMenu1->addMenu(QStringLiteral("窗口"));
  N31 = Named(window->addAction(QStringLiteral("不使用皮肤")), "N31");
  N31->setCheckable(true);
  connect(N31, &QAction::triggered, this, &TF_main::N31Click);

  QMenu* help = MainMenu1->addMenu(QStringLiteral("帮助"));
  N6 = Named(help->addAction(QStringLiteral("使用说明")), "N6");
  connect(N6, &QAction::triggered, this, [this] { ShowHelp(this); });
  N7 = Named(help->addAction(QStringLiteral("软件许可协议")), "N7");
  connect(N7, &QAction::triggered, this, [this] { ShowLicenceAgreement(this); });
  N27 = Named(help->addSeparator(), "N27");
  N4 = Named(help->addAction(QStringLiteral("关于")), "N4");
  connect(N4, &QAction::triggered, this, [this] { ShowAboutWindow(this); });
}

QWidget* TF_main::BuildTopBar() {
  Panel2 = Named(new QFrame(this), "Panel2");
  Panel2->setFixedHeight(41);
  Panel2->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(Panel2);
  row->setContentsMargins(6, 4, 6, 4);
  row->setSpacing(4);

  Label2 = Caption(QStringLiteral("图片路径"), "Label2", Panel2);
  // The default folder text ends in a separator, because StillPictureFileName joins folder, number
  // and type directly.
  E_bmp = Named(new QLineEdit(QDir::homePath() + QStringLiteral("/QoImage/"), Panel2), "E_bmp");
  E_bmp->setMaxLength(100);
  E_bmp->setMinimumWidth(80);
  // The first picture number. StartUp also falls back to it when a restored number is not a
  // number.
  e_index = Named(new QLineEdit(QStringLiteral("001"), Panel2), "e_index");
  // Numbers grow past 999, and a number box that cut them would hide the next picture's name.
  e_index->setMaxLength(9);
  e_index->setFixedWidth(64);
  Label9 = Caption(QStringLiteral("."), "Label9", Panel2);
  cb_bmp = Named(new QComboBox(Panel2), "cb_bmp");
  cb_bmp->addItems({QStringLiteral("jpg"), QStringLiteral("bmp")});
  cb_bmp->setCurrentIndex(0);
  Label3 = Caption(QStringLiteral("录像路径"), "Label3", Panel2);
  E_avi = Named(new QLineEdit(QDir::homePath() + QStringLiteral("/QoRecord/default"), Panel2), "E_avi");
  E_avi->setMinimumWidth(100);
  Label8 = Caption(QStringLiteral("."), "Label8", Panel2);
  cb_file = Named(new QComboBox(Panel2), "cb_file");
  cb_file->addItems({QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("flv"), QStringLiteral("swf")});
  // Starts with no container selected. A later selection fires currentTextChanged, which enables
  // or disables the codec box.
  cb_file->setCurrentIndex(-1);
  cb_file->setMinimumWidth(60);
  btn_open = Button(QStringLiteral("连接设备"), "btn_open", true, Panel2);
  btn_close = Button(QStringLiteral("关闭设备"), "btn_close", false, Panel2);
  B_exit = Button(QStringLiteral("退出"), "B_exit", true, Panel2);

  // The two path edits take up whatever width the window has to spare.
  row->addWidget(Label2);
  row->addWidget(E_bmp, 2);
  row->addWidget(e_index);
  row->addWidget(Label9);
  row->addWidget(cb_bmp);
  row->addSpacing(12);
  row->addWidget(Label3);
  row->addWidget(E_avi, 3);
  row->addWidget(Label8);
  row->addWidget(cb_file);
  row->addSpacing(12);
  row->addWidget(btn_open);
  row->addWidget(btn_close);
  row->addWidget(B_exit);
  return Panel2;
}

QWidget* TF_main::BuildClientArea() {
  ScrollBox1 = Named(new QScrollArea(this), "ScrollBox1");
  // The content follows the scroll area's size until it would fall below its minimum (picture
  // 200×150 beside the 212-pixel panel); then scroll bars appear.
  ScrollBox1->setWidgetResizable(true);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(ScrollBox1);
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  pnl1 = Named(new QFrame(content), "pnl1");
  pnl1->setCursor(Qt::CrossCursor);
  pnl1->setMinimumSize(200, 150);
  auto* pictureBox = new QVBoxLayout(pnl1);
  pictureBox->setContentsMargins(0, 0, 0, 0);
  img1 = Named(new PreviewImage(pnl1), "img1");
  // img1 must exist before this: the built-in frame is shown until a camera delivers frames.
  SetPreviewPicture(QImage(kFramePicture));
  pictureBox->addWidget(img1);

  // Stretch 1 gives the picture all width the fixed-width side panel leaves.
  row->addWidget(pnl1, 1);
  row->addWidget(BuildSidePanel());
  ScrollBox1->setWidget(content);
  return ScrollBox1;
}

QWidget* TF_main::BuildSidePanel() {
  Panel1 = Named(new QWidget(this), "Panel1");
  Panel1->setFixedWidth(212);
  auto* column = new QVBoxLayout(Panel1);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);

  HintLabel = Caption(QStringLiteral("第一次使用前,请先看看菜单\"帮助\"中的说明。"), "HintLabel", Panel1);
  HintLabel->setWordWrap(true);
  HintLabel->setStyleSheet(QStringLiteral("color: blue;"));

  PageControl1 = Named(new QTabWidget(Panel1), "PageControl1");
  PageControl1->addTab(BuildRecordingTab(), QStringLiteral("录像设置"));
  PageControl1->addTab(BuildSoundTab(), QStringLiteral("录像音源"));

  pgc1 = Named(new QTabWidget(Panel1), "pgc1");
  // Tabs on the left edge, as the panel is only 212 pixels wide.
  pgc1->setTabPosition(QTabWidget::West);
  // The helper creates the tab's widgets and stores them in the passed member pointers, so both
  // tabs are built the same way.
  ts1 = BuildWatermarkTab({"ts1", "chk1", QStringLiteral("图片水印"), "rg1", QStringLiteral("图片水印位置"), "Label1",
                           QStringLiteral("图片路径"), "RzButtonEdit1"},
                          chk1, rg1, Label1, RzButtonEdit1);
  ts2 = BuildWatermarkTab({"ts2", "chk2", QStringLiteral("文字水印"), "rg3", QStringLiteral("文字水印位置"), "Label5",
                           QStringLiteral("文字内容"), "RzButtonEdit2"},
                          chk2, rg3, Label5, RzButtonEdit2);
  pgc1->addTab(ts1, QStringLiteral("图片水印"));
  pgc1->addTab(ts2, QStringLiteral("文字水印"));

  // All three start disabled; SetSessionButtons enables them as the session's state changes.
  B_bmp = Button(QStringLiteral("捕作图片"), "B_bmp", false, Panel1);
  B_avi_start = Button(QStringLiteral("开始录像"), "B_avi_start", false, Panel1);
  b_avi_stop = Button(QStringLiteral("停止录像"), "b_avi_stop", false, Panel1);

  column->addWidget(HintLabel);
  column->addWidget(PageControl1);
  column->addWidget(pgc1);
  column->addWidget(B_bmp);
  column->addWidget(B_avi_start);
  column->addWidget(b_avi_stop);
  column->addStretch(1);
  return Panel1;
}

QWidget* TF_main::BuildRecordingTab() {
  TabSheet1 = Named(new QWidget(this), "TabSheet1");
  auto* grid = new QGridLayout(TabSheet1);
  grid->setContentsMargins(6, 6, 6, 6);
  // Delay between frames in milliseconds, 1 to 99999. Width and height are limited to 50 to 3000
  // pixels.
  e_frame = SpinEdit("e_frame", 1, 99999, kDefaultFrameDelay, TabSheet1);
  se1 = SpinEdit("se1", 50, 3000, kDefaultWidth, TabSheet1);
  se2 = SpinEdit("se2", 50, 3000, kDefaultHeight, TabSheet1);
  struct Row { const char* caption; const char* captionName; QSpinBox* spin; const char* unit; const char* unitName; };
  const Row rows[] = {
      {"每帧延时", "Label6", e_frame, "毫秒", "Label7"},
      {"图像宽度", "Label10", se1, "像素", "Label11"},
      {"图像高度", "Label12", se2, "像素", "Label13"},
  };
  int line = 0;
  for (const Row& row : rows) {
    // The captions are UTF-8 char arrays, so they are converted explicitly.
    grid->addWidget(Caption(QString::fromUtf8(row.caption), row.captionName, TabSheet1), line, 0);
    grid->addWidget(row.spin, line, 1);
    grid->addWidget(Caption(QString::fromUtf8(row.unit), row.unitName, TabSheet1), line, 2);
    ++line;
  }
  cb_camera_mode = Named(new QComboBox(TabSheet1), "cb_camera_mode");
  // Its own row under the caption: a mode's text is wider than the size boxes.
  grid->addWidget(Caption(QStringLiteral("摄像头分辨率"), "Label14", TabSheet1), line++, 0, 1, 3);
  grid->addWidget(cb_camera_mode, line++, 0, 1, 3);
  // activated fires only on the user's choice. The setCurrentIndex in ShowCameraModes therefore
  // never writes sizes back into the boxes.
  connect(cb_camera_mode, &QComboBox::activated, this, &TF_main::cb_camera_modeChange);
  RadioButton1 = Named(new QRadioButton(QStringLiteral("使用directshow"), TabSheet1), "RadioButton1");
  // DirectShow is the default of the two exclusive capture choices.
  RadioButton1->setChecked(true);
  RadioButton2 = Named(new QRadioButton(QStringLiteral("使用vfw"), TabSheet1), "RadioButton2");
  CheckBox1 = Named(new QCheckBox(QStringLiteral("高画质"), TabSheet1), "CheckBox1");
  grid->addWidget(RadioButton1, line++, 0, 1, 3);
  grid->addWidget(RadioButton2, line++, 0, 1, 3);
  grid->addWidget(CheckBox1, line++, 0, 1, 3);
  lbl_codec = Caption(QStringLiteral("视频编码"), "lbl_codec", TabSheet1);
  cb_codec = Named(new QComboBox(TabSheet1), "cb_codec");
  cb_codec->addItems({QStringLiteral("MPEG-4"), QStringLiteral("H.264")});
  grid->addWidget(lbl_codec, line, 0);
  grid->addWidget(cb_codec, line++, 1, 1, 2);
  return TabSheet1;
}

QWidget* TF_main::BuildSoundTab() {
  TabSheet2 = Named(new QWidget(this), "TabSheet2");
  auto* column = new QVBoxLayout(TabSheet2);
  column->setContentsMargins(6, 6, 6, 6);
  // Five sound-source choices in one column; index 0 asks nothing of the sound source.
  rg = Named(new TRadioGroup(QStringLiteral("音源控制"),
                             {QStringLiteral("不关心"), QStringLiteral("录麦克风"), QStringLiteral("录当前播放声音"),
                              QStringLiteral("录麦克风和当前播放声音"), QStringLiteral("不录制声音")},
                             1, TabSheet2),
             "rg");
  rg->setItemIndex(0);
  column->addWidget(rg);
  lbl_microphone = Caption(QStringLiteral("录音设备"), "lbl_microphone", TabSheet2);
  cb_microphone = Named(new MicrophoneChooser(TabSheet2), "cb_microphone");
  // Kept by the input's name, not by its place in a list that changes.
  cb_microphone->setProperty("tag", kPlacementSkipTag);
  pnl_meters = new SoundMetersPanel(TabSheet2);
  // The meters follow each change of sound choice. StartUp also tells them the restored choice.
  connect(rg, &TRadioGroup::itemIndexChanged, pnl_meters, &SoundMetersPanel::SetSoundChoice);
  column->addWidget(lbl_microphone);
  column->addWidget(cb_microphone);
  column->addWidget(pnl_meters);
  column->addStretch(1);
  return TabSheet2;
}

// One watermark tab: the switch, the position group and the button edit with its caption.
QWidget* TF_main::BuildWatermarkTab(const WatermarkTabNames& names, QCheckBox*& check, TRadioGroup*& group,
                                    QLabel*& caption, TButtonEdit*& edit) {
  auto* tab = Named(new QWidget(this), names.tab);
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(4, 4, 4, 4);
  check = Named(new QCheckBox(names.checkCaption, tab), names.check);
  group = Named(new TRadioGroup(names.groupCaption, kPositions, 3, tab), names.group);
  // Index 4, the middle of the 3×3 grid.
  group->setItemIndex(4);
  caption = Caption(names.editCaption, names.caption, tab);
  edit = Named(new TButtonEdit(tab), names.edit);
  // Cast to QWidget* so the initializer list has a single element type.
  for (QWidget* widget : {static_cast<QWidget*>(check), static_cast<QWidget*>(group), static_cast<QWidget*>(caption),
                          static_cast<QWidget*>(edit)}) {
    column->addWidget(widget);
  }
  return tab;
}

QLabel* TF_main::BuildStatusBar() {
  // The panel is itself a label holding the status text; Label4, inside its layout, shows the
  // connection text on the right.
  Panel3 = Named(new QLabel(this), "Panel3");
  Panel3->setFixedHeight(29);
  Panel3->setFrameShape(QFrame::StyledPanel);
  Panel3->setContentsMargins(6, 0, 6, 0);
  auto* row = new QHBoxLayout(Panel3);
  row->setContentsMargins(6, 0, 8, 0);
  row->addStretch(1);
  Label4 = Caption(QString(), "Label4", Panel3);
  Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Label4->setStyleSheet(QStringLiteral("color: blue; background: transparent; border: none;"));
  row->addWidget(Label4, 0, Qt::AlignRight | Qt::AlignVCenter);
  // Lets eventFilter shorten the status text again when the panel is resized.
  Panel3->installEventFilter(this);
  return Panel3;
}

// The status text is drawn by the panel itself, under the connection's text on its right: a
// long one (a recording's end with its path) is shortened in the middle to the room left of it,
// and shown whole as the panel's tool tip.
void TF_main::ShowStatusText() {
  const int gap = 12;
  // Example: content width 500, connection label 120 wide, gap 12: the status text gets 368
  // pixels.
  const int room = Panel3->contentsRect().width() - Label4->sizeHint().width() - gap;
  // A connection text wider than the panel gives a negative room, taken as zero.
  const QString shown = Panel3->fontMetrics().elidedText(statusText_, Qt::ElideMiddle, std::max(0, room));
  Panel3->setText(shown);
  // The tool tip is set only when the text was shortened and cleared otherwise.
  Panel3->setToolTip(shown == statusText_ ? QString() : statusText_);
}

bool TF_main::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel3 && event->type() == QEvent::Resize) ShowStatusText();
  // The event is only observed: it still goes to the default handling and is never consumed.
  return QMainWindow::eventFilter(watched, event);
}

void TF_main::ConnectHookInputs() {
  // Every control the frame hook reads funnels into the same signal, which the session turns into
  // a new snapshot.
  auto changed = [this] { emit HookInputsChanged(); };
  connect(N29, &QAction::toggled, this, changed);
  connect(chk1, &QCheckBox::toggled, this, changed);
  connect(chk2, &QCheckBox::toggled, this, changed);
  connect(rg1, &TRadioGroup::itemIndexChanged, this, changed);
  connect(rg3, &TRadioGroup::itemIndexChanged, this, changed);
  connect(RzButtonEdit1, &QLineEdit::textChanged, this, changed);
  connect(RzButtonEdit2, &QLineEdit::textChanged, this, changed);
  connect(E_bmp, &QLineEdit::textChanged, this, changed);
  connect(e_index, &QLineEdit::textChanged, this, changed);
  connect(cb_bmp, &QComboBox::currentIndexChanged, this, changed);
  connect(CheckBox1, &QCheckBox::toggled, this, changed);
  connect(img1, &PreviewImage::ShownPartChanged, this, changed);
  connect(this, &TF_main::HookInputsChanged, session_.get(), &CaptureSession::HookControlsChanged);
  // Only the user's typing sets the number; the hook's own updates come back as setText.
  connect(e_index, &QLineEdit::textEdited, session_.get(), &CaptureSession::PictureNumberTyped);
  // Checked when editing ends, so a bad number is caught before the user moves on.
  connect(e_index, &QLineEdit::editingFinished, this, &TF_main::AcceptPictureNumber);
}

// A picture number that is not a number is refused, and the box shows the last valid one again.
bool TF_main::AcceptPictureNumber() {
  // PictureNumberText accepts empty text as 1, so a cleared box passes; "12a" or ten digits is
  // refused.
  if (PictureNumberText(e_index->text())) return true;
  const QString refused = e_index->text();
  // setText emits textChanged but not textEdited, so restoring the session's number does not send
  // it back to the session.
  e_index->setText(session_->PictureNumber());
  ShowMessageBox(this, QStringLiteral("图片编号只能是数字\r\n") + refused);
  return false;
}

SessionSettings TF_main::SessionControls() const { return ReadSessionSettings(*this); }

HookSnapshot TF_main::HookControls() const { return ReadHookControls(*this); }

void TF_main::ShowFrameSize(int width, int height) {
  se1->setValue(width);
  se2->setValue(height);
}

void TF_main::ShowCameraModes(const std::vector<CameraModeOffer>& modes) {
  // The box is rebuilt only when the list differs. cameraModes_ always matches the box's items
  // index for index, which cb_camera_modeChange relies on.
  if (modes != cameraModes_) {
    cameraModes_ = modes;
    cb_camera_mode->clear();
    for (const CameraModeOffer& mode : modes) {
      cb_camera_mode->addItem(CameraModeText(static_cast<int>(mode.Width), static_cast<int>(mode.Height), mode.Format,
                                             mode.FramesPerSecond));
    }
  }
  // The entry of the frame size the session asks for; none when the camera has no such mode.
  const auto asked = std::find_if(modes.begin(), modes.end(), [this](const CameraModeOffer& mode) {
    return static_cast<int>(mode.Width) == se1->value() && static_cast<int>(mode.Height) == se2->value();
  });
  cb_camera_mode->setCurrentIndex(asked == modes.end() ? -1 : static_cast<int>(asked - modes.begin()));
  // An empty box would look like a camera without modes.
  cb_camera_mode->setPlaceholderText(modes.empty() ? QStringLiteral("没有可选的分辨率")
                                                   : QStringLiteral("%1种可选,当前大小不在其中").arg(modes.size()));
}

void TF_main::cb_camera_modeChange(int index) {
  // Ignores -1 and any index past the stored modes.
  if (index < 0 || static_cast<size_t>(index) >= cameraModes_.size()) return;
  const CameraModeOffer& mode = cameraModes_[static_cast<size_t>(index)];
  se1->setValue(static_cast<int>(mode.Width));
  se2->setValue(static_cast<int>(mode.Height));
  // A zero from FrameDelayForRate leaves the current delay unchanged.
  if (const int delay = FrameDelayForRate(mode.FramesPerSecond)) e_frame->setValue(delay);
}

void TF_main::SetConnectionText(const QString& text) {
  Label4->setText(text);
  // A new connection text changes Label4's width, so the status text is shortened again.
  ShowStatusText();
}

void TF_main::WithdrawH264Choice() {
  // Removes the second entry only while there is one, so calling this again changes nothing.
  if (cb_codec->count() > 1) cb_codec->removeItem(1);
}

// setText, not textEdited: the window mirrors the session's number without reporting it back as
// typed.
void TF_main::SetPictureNumber(const QString& number) { e_index->setText(number); }

void TF_main::ShowMessage(const QString& text, const QString& title, bool topmost) {
  ShowMessageBox(this, text, title, topmost);
}

void TF_main::SessionOperationEnded() {
  // Finishes a close that closeEvent put off while the session was busy.
  if (closeWaiting_) close();
}

void TF_main::SetSessionButtons(SessionButtonState state) {
  // Idle enables only the connect button. Previewing enables close, still picture and start
  // recording. Recording enables only stop. Any other state enables none of the five.
  const bool idle = state == SessionButtonState::Idle;
  const bool previewing = state == SessionButtonState::Previewing;
  btn_open->setEnabled(idle);
  btn_close->setEnabled(previewing);
  B_bmp->setEnabled(previewing);
  B_avi_start->setEnabled(previewing);
  b_avi_stop->setEnabled(state == SessionButtonState::Recording);
}

void TF_main::SetStatusText(const QString& text) {
  // Kept whole so it can be shortened afresh on each resize and shown as the tool tip.
  statusText_ = text;
  ShowStatusText();
}

QString TF_main::StatusText() const { return statusText_; }

void TF_main::SetPreviewPicture(const QImage& picture) {
  img1->SetPicture(picture);
}

QImage TF_main::PreviewPicture() const { return img1->Picture(); }

void TF_main::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Runs once per window life, not on every restore from minimised.
  if (shown_) return;
  shown_ = true;
  Label4->clear();
  SetSkinActive(this, false);
  SetSkinActive(this, !N31->isChecked());
  setWindowTitle(kCaption);
  idleStatusText_ = kIdleText;
  SetStatusText(idleStatusText_);
  // The start-up work runs once the window is on the screen.
  Timer1->stop();
  Timer1->start();
}

void TF_main::PlaceOverWorkArea() {
  // A Wayland compositor places windows itself: a move is ignored and pos() does not tell where
  // the window is. Maximised, the window fills the work area wherever the compositor puts it.
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  // Without a screen the window stays where it is.
  QScreen* screen = this->screen();
  if (!screen) return;
  const QRect workArea = screen->availableGeometry();
  // The frame (title bar and borders) counts as part of the window.
  const QSize decoration = frameGeometry().size() - geometry().size();
  resize(workArea.size() - decoration);
  move(workArea.topLeft());
}

void TF_main::Timer1Timer() {
  // Stopped before StartUp, since a message box there runs its own event loop and the timer would
  // fire again.
  Timer1->stop();
  ReportingErrors(this, [this] { StartUp(); });
}

void TF_main::StartUp() {
  PlaceOverWorkArea();
  PageControl1->setCurrentIndex(0);
  // Restored first: the steps after it correct or complete values it restored.
  RestoreFormPlacement(this, SettingsFilePath(), false, false, kPlacementSkipTag);
  RestoreWatermarkTextLook();
  // Placement may have changed the sound choice without the meters seeing it.
  pnl_meters->SetSoundChoice(rg->itemIndex());
  pnl_meters->SetSoundDevicePresent(Platform().WaveIn().DeviceCount() > 0);
  const QString microphoneNote = cb_microphone->Load(SettingsFilePath());
  // A non-empty note from loading the microphone choice is shown by the session.
  if (!microphoneNote.isEmpty()) session_->ShowSoundNote(microphoneNote);
  // A stored number that is not one gives way to the first.
  if (!PictureNumberText(e_index->text())) e_index->setText(QStringLiteral("001"));
  RestoreDefaultsOfStoredValuesOutOfRange();
  UpdateCameraSettingsItem();
  if (CountVideoInputDevices() > 0) {
    // The same section and key that N29Click writes.
    N29->setChecked(ReadIniBool(SettingsFilePath(), QStringLiteral("F_main"), QStringLiteral("N29"), N29->isChecked()));
    QImage builtIn;
    // The built-in frame is converted to 24-bit BGR pixels before it goes to the session.
    GraphicToBitmap(QImage(kFramePicture), builtIn, QImage::Format_BGR888);
    session_->SetBuiltInPhotoFrame(std::move(builtIn));
    if (N29->isChecked()) LoadRememberedPhotoFrame();
    // With a camera present, the device is connected at once, as if the user clicked the connect
    // button.
    btn_openClick();
  } else {
    ShowMessageBox(this, NoCameraMessage());
    // No camera: the message is shown and the window closes.
    close();
  }
}

void TF_main::closeEvent(QCloseEvent* event) {
  // Closing in the middle of a session operation (served while it waits for the encoder) would
  // end the session under it; the window closes as soon as the operation is over.
  if (session_->Busy()) {
    closeWaiting_ = true;
    event->ignore();
    return;
  }
  closeWaiting_ = false;
  // Also set by CloseWithoutDisplay, so the close that follows an exit signal neither stops the
  // session nor saves twice.
  if (!closed_) {
    closed_ = true;
    CloseSessionAndSave();
  }
  event->accept();
}

void TF_main::CloseSessionAndSave() {
  // Nothing may keep the window from closing; a failing step skips the ones after it.
  try {
    // A running recording is stopped before the device is closed.
    if (b_avi_stop->isEnabled()) b_avi_stopClick();
    btn_closeClick();
    // Lets events queued by stopping and closing be handled before the skin is turned off and
    // placement saved.
    QCoreApplication::processEvents();
    SetSkinActive(this, false);
    SaveFormPlacement(this, SettingsFilePath(), kPlacementSkipTag);
    session_->ClearPictures();
  } catch (...) {
  }
}

void TF_main::CloseWithoutDisplay() {
  // Runs at most once, and marks the window closed so closeEvent skips CloseSessionAndSave.
  if (closed_) return;
  closed_ = true;
  try {
    session_->FinishWithoutDisplay();
    SaveFormPlacement(this, SettingsFilePath(), kPlacementSkipTag);
  } catch (...) {
  }
}

void TF_main::ExitClick() {
  SetSkinActive(this, false);
  QThread::msleep(10);
  close();
}

void TF_main::N29Click() {
  // The action has already flipped its check.
  WriteIniBool(SettingsFilePath(), QStringLiteral("F_main"), QStringLiteral("N29"), N29->isChecked());
  // Loads the remembered frame at most once per run; switching off only stops its use.
  if (N29->isChecked()) LoadRememberedPhotoFrame();
}

void TF_main::N26Click() {
  const std::optional<QString> chosen = ChoosePictureFile(this);
  if (!chosen) return;
  ReportingErrors(this, [&] {
    session_->ChoosePhotoFrame(*chosen);
    // Marks the remembered frame as loaded, so switching the frame on later does not replace this
    // choice. Nothing is stored if ChoosePhotoFrame throws, since the later lines are skipped.
    rememberedFrameLoaded_ = true;
    WriteIniString(SettingsFilePath(), QStringLiteral("image"), QStringLiteral("frame_file"), *chosen);
  });
}

void TF_main::UpdateCameraSettingsItem() { CameraSettingsItem->setEnabled(SettingsCamera().has_value()); }

CameraSettingsDialog* TF_main::CameraSettingsWindow() const { return cameraSettings_; }

void TF_main::CameraSettingsItemClick() {
  // One dialog at a time: an open one is brought forward.
  if (cameraSettings_) {
    cameraSettings_->raise();
    cameraSettings_->activateWindow();
    return;
  }
  const std::optional<VideoCaptureDevice> camera = SettingsCamera();
  if (!camera) return;
  cameraSettings_ = OpenCameraSettings(*camera, this);
  cameraSettings_->show();
}

// The photo frame chosen in an earlier run, decoded once, when the frame is first switched on; a
// damaged one is reported and the built-in frame stays.
void TF_main::LoadRememberedPhotoFrame() {
  // The flag is set even when the file is missing or damaged, so each run tries only once.
  if (std::exchange(rememberedFrameLoaded_, true)) return;
  const QString file = ReadIniString(SettingsFilePath(), QStringLiteral("image"), QStringLiteral("frame_file"), QString());
  if (!CheckFileExists(file, true)) return;
  ReportingErrors(this, [&] { session_->ChoosePhotoFrame(file); });
}

void TF_main::N31Click() { SetSkinActive(this, !N31->isChecked()); }

void TF_main::RzButtonEdit1Click() {
  // Cancelling keeps the text, but the path in the edit is still loaded below if the file exists.
  if (const std::optional<QString> chosen = ChoosePictureFile(this)) RzButtonEdit1->setText(*chosen);
  ReportingErrors(this, [this] {
    if (CheckFileExists(RzButtonEdit1->text(), true)) {
      session_->LoadWatermark(RzButtonEdit1->text());
    }
  });
}

void TF_main::RzButtonEdit2Click() {
  QFontDialog dialog(RzButtonEdit2->TextFont(), this);
  dialog.setObjectName(QStringLiteral("dlgFont1"));
  // Qt's own dialog, as the native one may ignore the object name and options.
  dialog.setOption(QFontDialog::DontUseNativeDialog, true);
  if (dialog.exec() != QDialog::Accepted) return;
  RzButtonEdit2->SetTextFont(dialog.selectedFont());
  // The font is stored even when the colour dialog that follows is cancelled.
  WriteIniString(SettingsFilePath(), kWatermarkSection, kWatermarkFontKey, dialog.selectedFont().toString());
  ChooseWatermarkTextColour();
  // Emitted once after font and colour, so the hook sees both together.
  emit HookInputsChanged();
}

// Qt's font dialog offers no colour, so the colour of the font is chosen right after it, starting
// from the current one. The edit shows its text in it, and the watermark is drawn in it;
// cancelling keeps the colour the text had. The colour is the edit's own style rule, as a colour
// put into its palette would not outlive the skin being switched off or on.
void TF_main::ChooseWatermarkTextColour() {
  // Starts from the edit's current text colour.
  QColorDialog dialog(RzButtonEdit2->palette().color(QPalette::Text), this);
  dialog.setObjectName(QStringLiteral("dlgColor1"));
  dialog.setWindowTitle(QStringLiteral("颜色"));
  dialog.setOption(QColorDialog::DontUseNativeDialog, true);
  if (dialog.exec() != QDialog::Accepted) return;
  SetWatermarkTextColour(dialog.selectedColor());
  WriteIniString(SettingsFilePath(), kWatermarkSection, kWatermarkColourKey, dialog.selectedColor().name());
}

void TF_main::SetWatermarkTextColour(const QColor& colour) {
  RzButtonEdit2->setStyleSheet(QStringLiteral("QLineEdit { color: %1; }").arg(colour.name()));
}

// A stored frame delay or size outside its box's range (an ini edited by hand) gives the default,
// not the nearest extreme: 1 ms a frame or 3000 pixels is never what was meant.
void TF_main::RestoreDefaultsOfStoredValuesOutOfRange() {
  // Each box with the value it falls back to.
  const std::pair<QSpinBox*, int> boxes[] = {{e_frame, kDefaultFrameDelay}, {se1, kDefaultWidth}, {se2, kDefaultHeight}};
  for (const auto& [box, byDefault] : boxes) {
    const QString stored = ReadIniString(SettingsFilePath(), QStringLiteral("F_main"), box->objectName(), QString());
    bool number = false;
    const int value = stored.trimmed().toInt(&number);
    // Example: a stored width of "0" (minimum 50) or "abc" gives 640. An entry never stored leaves
    // the box as placement set it.
    if (!stored.isEmpty() && (!number || value < box->minimum() || value > box->maximum())) box->setValue(byDefault);
  }
}

// The text watermark's font and colour as last chosen; a stored value that does not read as one
// leaves the edit's own.
void TF_main::RestoreWatermarkTextLook() {
  QFont font;
  const QString storedFont = ReadIniString(SettingsFilePath(), kWatermarkSection, kWatermarkFontKey, QString());
  // A font entry that does not parse leaves the edit's font as it is.
  if (!storedFont.isEmpty() && font.fromString(storedFont)) RzButtonEdit2->SetTextFont(font);
  const QColor colour = QColor::fromString(
      ReadIniString(SettingsFilePath(), kWatermarkSection, kWatermarkColourKey, QString()));
  // A missing or unreadable colour entry gives an invalid colour, and the edit keeps its own.
  if (colour.isValid()) SetWatermarkTextColour(colour);
}

void TF_main::btn_openClick() { session_->Connect(); }

void TF_main::btn_closeClick() { session_->CloseDevice(); }

void TF_main::B_avi_startClick() { session_->StartRecording(); }

void TF_main::b_avi_stopClick() { session_->StopRecording(); }

void TF_main::B_bmpClick() {
  // The still is requested only when the box holds a number; a refused one is reset and reported
  // instead.
  if (AcceptPictureNumber()) session_->RequestStillPicture();
}
