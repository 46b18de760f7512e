// "摄像头设置…" over the modelled UVC webcam: the window built from the camera's controls, changes
// reaching the camera while it streams, the manual controls following their automatic modes, the
// values kept per camera and set again at each connect after the format, and "恢复默认".
#include "tests/session/session_window_fixture.h"

#include "app/camera_settings_dialog.h"
#include "app/camera_settings_store.h"
#include "platform/sim/fake_v4l2_cameras.h"
#include "tests/devices/modelled_v4l2_input.h"
#include "tests/simulated_platform.h"
#include "util/ini_file.h"

#include <QMenuBar>
#include <QSlider>

#include <linux/videodev2.h>

namespace {

constexpr const char* kNode = "/dev/video0";

// The log lines written while it lives, from any thread.
class LogCapture {
 public:
  LogCapture() { previous_ = qInstallMessageHandler(&LogCapture::Keep); }
  ~LogCapture() {
    qInstallMessageHandler(previous_);
    const std::lock_guard lock(mutex_);
    lines_.clear();
  }
  QString Text() const {
    const std::lock_guard lock(mutex_);
    return lines_.join('\n');
  }

 private:
  static void Keep(QtMsgType, const QMessageLogContext&, const QString& text) {
    const std::lock_guard lock(mutex_);
    lines_ << text;
  }
  static inline std::mutex mutex_;
  static inline QStringList lines_;
  QtMessageHandler previous_;
};

class CameraSettings : public SessionEndToEnd {
 protected:
  void SetUp() override {
    qputenv("VEXLO_TEST_DEVICES", "microphone");
    cameras_.Plug(0, FakeCamera::UvcWebcam());
    platform_.UseV4l2(&cameras_);
    platform_.UseMachineDevices();
    SessionEndToEnd::SetUp();
    window_->rg->setItemIndex(4);  // "不录制声音"
    // Our own driver: FFmpeg's input reads real nodes only, and the settings go to the node
    // beside either path alike.
    window_->RadioButton2->setChecked(true);
  }

  void TearDown() override {
    SessionEndToEnd::TearDown();
    qputenv("VEXLO_TEST_DEVICES", "1");
  }

  QMenu* SettingsMenu() const {
    for (QAction* action : window_->MainMenu1->actions()) {
      if (action->text() == QStringLiteral("设置")) return action->menu();
    }
    return nullptr;
  }

  // The item as the user finds it on opening the menu.
  bool ItemEnabled() {
    emit SettingsMenu()->aboutToShow();
    return window_->CameraSettingsItem->isEnabled();
  }

  CameraSettingsDialog* OpenSettings() {
    EXPECT_TRUE(ItemEnabled());
    window_->CameraSettingsItem->trigger();
    CameraSettingsDialog* dialog = window_->CameraSettingsWindow();
    EXPECT_NE(dialog, nullptr);
    return dialog;
  }

  template <typename W>
  W* Editor(CameraSettingsDialog* dialog, uint32_t id) {
    auto* editor = qobject_cast<W*>(dialog->ControlWidget(id));
    EXPECT_NE(editor, nullptr) << std::hex << id;
    return editor;
  }

  // Sets a slider as the user's drag would, to the position of `value`.
  void Slide(CameraSettingsDialog* dialog, uint32_t id, int position) { Editor<QSlider>(dialog, id)->setValue(position); }

  void ChooseEntry(CameraSettingsDialog* dialog, uint32_t id, const QString& text) {
    auto* menu = Editor<QComboBox>(dialog, id);
    const int index = menu->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    menu->setCurrentIndex(index);
    emit menu->activated(index);
  }

  void CloseSettings() {
    window_->CameraSettingsWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window_->CameraSettingsWindow(), nullptr);
  }

  void Connect() {
    window_->btn_open->click();
    ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    ASSERT_TRUE(WaitFor([this] { return window_->Label4->text().startsWith(QStringLiteral("已连接:")); }, 30'000));
  }

  void Reconnect() {
    window_->btn_close->click();
    Connect();
  }

  // With the device closed, the camera leaves and comes back as it powers up: every control at
  // its default.
  void Replug(FakeCamera camera) {
    window_->btn_close->click();
    cameras_.Unplug(0);
    cameras_.Plug(0, std::move(camera));
  }

  int64_t Value(uint32_t id) const { return cameras_.ControlValue(kNode, id); }

  FakeV4l2System cameras_;
  ScopedSimulatedPlatform platform_;
};

TEST_F(CameraSettings, TheItemIsOffWithoutACameraAndForTheTestCamera) {
  EXPECT_TRUE(ItemEnabled()) << "the modelled webcam";
  cameras_.Unplug(0);
  EXPECT_FALSE(ItemEnabled()) << "no camera";
  qputenv("VEXLO_TEST_DEVICES", "1");
  EXPECT_FALSE(ItemEnabled()) << "the test camera leads the list";
  window_->CameraSettingsItem->trigger();
  EXPECT_EQ(window_->CameraSettingsWindow(), nullptr);
}

TEST_F(CameraSettings, ACameraWithoutSettingsSaysSoInOneLine) {
  FakeCamera plain = FakeCamera::Nv12Only();
  plain.controls.clear();
  Replug(plain);
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->MessageText(), QStringLiteral("此摄像头没有可调的设置。"));
  EXPECT_FALSE(dialog->DefaultsButton()->isEnabled());
  EXPECT_TRUE(dialog->findChildren<QSlider*>().isEmpty());
}

TEST_F(CameraSettings, ACameraUnpluggedUnderTheWindowIsToldAndItsControlsGoGrey) {
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);
  cameras_.Unplug(0);
  Slide(dialog, V4L2_CID_BRIGHTNESS, 10);
  EXPECT_EQ(dialog->MessageText(), QStringLiteral("无法读取摄像头的设置,摄像头可能已经拔出。"));
  for (uint32_t id : {V4L2_CID_BRIGHTNESS, V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_FOCUS_AUTO}) {
    EXPECT_FALSE(dialog->ControlWidget(id)->isEnabled()) << std::hex << id;
  }
  EXPECT_TRUE(LoadCameraSettings(QStringLiteral("usb-0000:00:14.0-1 HD Webcam C270")).empty())
      << "a value the camera did not take is not kept";
}

TEST_F(CameraSettings, TheWindowShowsEachControlWithItsWidgetRangeAndChineseName) {
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("摄像头设置 - HD Webcam C270"));

  struct Slider {
    uint32_t id;
    QString caption;
    int positions;  // the range in steps
    int position;
    bool enabled;
  };
  const Slider sliders[] = {
      {V4L2_CID_BRIGHTNESS, QStringLiteral("亮度"), 255, 128, true},
      {V4L2_CID_CONTRAST, QStringLiteral("对比度"), 255, 32, true},
      {V4L2_CID_WHITE_BALANCE_TEMPERATURE, QStringLiteral("白平衡"), 450, 200, false},  // 2000..6500 by 10
      {V4L2_CID_EXPOSURE_ABSOLUTE, QStringLiteral("曝光"), 2044, 247, false},
      {V4L2_CID_FOCUS_ABSOLUTE, QStringLiteral("对焦"), 50, 0, false},  // 0..250 by 5
  };
  for (const Slider& s : sliders) {
    SCOPED_TRACE(s.caption.toStdString());
    QSlider* slider = Editor<QSlider>(dialog, s.id);
    ASSERT_TRUE(slider);
    EXPECT_EQ(dialog->ControlCaption(s.id)->text(), s.caption);
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), s.positions);
    EXPECT_EQ(slider->value(), s.position);
    EXPECT_EQ(slider->isEnabled(), s.enabled) << "inactive while its automatic mode is on";
  }

  struct Switch {
    uint32_t id;
    QString caption;
    bool checked;
  };
  const Switch switches[] = {
      {V4L2_CID_AUTO_WHITE_BALANCE, QStringLiteral("自动白平衡"), true},
      {V4L2_CID_FOCUS_AUTO, QStringLiteral("自动对焦"), true},
      {V4L2_CID_EXPOSURE_AUTO_PRIORITY, QStringLiteral("Exposure, Dynamic Framerate"), false},  // the driver's name
  };
  for (const Switch& s : switches) {
    QCheckBox* box = Editor<QCheckBox>(dialog, s.id);
    ASSERT_TRUE(box);
    EXPECT_EQ(dialog->ControlCaption(s.id)->text(), s.caption);
    EXPECT_EQ(box->isChecked(), s.checked) << s.caption.toStdString();
  }

  struct Menu {
    uint32_t id;
    QString caption;
    QStringList entries;
    QString current;
  };
  const Menu menus[] = {
      {V4L2_CID_POWER_LINE_FREQUENCY, QStringLiteral("电源频率"),
       {QStringLiteral("关闭"), QStringLiteral("50 Hz"), QStringLiteral("60 Hz")}, QStringLiteral("60 Hz")},
      {V4L2_CID_EXPOSURE_AUTO, QStringLiteral("自动曝光"), {QStringLiteral("手动"), QStringLiteral("光圈优先")},
       QStringLiteral("光圈优先")},
  };
  for (const Menu& m : menus) {
    QComboBox* menu = Editor<QComboBox>(dialog, m.id);
    ASSERT_TRUE(menu);
    EXPECT_EQ(dialog->ControlCaption(m.id)->text(), m.caption);
    QStringList entries;
    for (int i = 0; i < menu->count(); ++i) entries << menu->itemText(i);
    EXPECT_EQ(entries, m.entries);
    EXPECT_EQ(menu->currentText(), m.current);
  }
  EXPECT_TRUE(dialog->MessageText().isEmpty());

  // The item brings the open window forward instead of a second one.
  window_->CameraSettingsItem->trigger();
  EXPECT_EQ(window_->CameraSettingsWindow(), dialog);
  EXPECT_EQ(window_->findChildren<CameraSettingsDialog*>().size(), 1);
}

TEST_F(CameraSettings, ChangesReachTheStreamingCameraAndTheManualControlsFollowTheirModes) {
  StartPreview();
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);

  Slide(dialog, V4L2_CID_BRIGHTNESS, 200);
  EXPECT_EQ(cameras_.ControlWrites(kNode).back(), (std::pair<uint32_t, int64_t>{V4L2_CID_BRIGHTNESS, 200}));
  EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), 200);
  ChooseEntry(dialog, V4L2_CID_POWER_LINE_FREQUENCY, QStringLiteral("50 Hz"));
  EXPECT_EQ(Value(V4L2_CID_POWER_LINE_FREQUENCY), V4L2_CID_POWER_LINE_FREQUENCY_50HZ);

  // Each automatic mode switched off frees its manual control at once, and back on holds it again.
  QSlider* exposure = Editor<QSlider>(dialog, V4L2_CID_EXPOSURE_ABSOLUTE);
  ChooseEntry(dialog, V4L2_CID_EXPOSURE_AUTO, QStringLiteral("手动"));
  EXPECT_TRUE(exposure->isEnabled());
  EXPECT_TRUE(dialog->ControlCaption(V4L2_CID_EXPOSURE_ABSOLUTE)->isEnabled());
  Slide(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, 497);
  EXPECT_EQ(Value(V4L2_CID_EXPOSURE_ABSOLUTE), 500);
  ChooseEntry(dialog, V4L2_CID_EXPOSURE_AUTO, QStringLiteral("光圈优先"));
  EXPECT_FALSE(exposure->isEnabled());

  QSlider* temperature = Editor<QSlider>(dialog, V4L2_CID_WHITE_BALANCE_TEMPERATURE);
  Editor<QCheckBox>(dialog, V4L2_CID_AUTO_WHITE_BALANCE)->click();
  EXPECT_EQ(Value(V4L2_CID_AUTO_WHITE_BALANCE), 0);
  EXPECT_TRUE(temperature->isEnabled());
  Slide(dialog, V4L2_CID_WHITE_BALANCE_TEMPERATURE, 250);
  EXPECT_EQ(Value(V4L2_CID_WHITE_BALANCE_TEMPERATURE), 4500) << "2000 and 250 steps of 10";

  QSlider* focus = Editor<QSlider>(dialog, V4L2_CID_FOCUS_ABSOLUTE);
  Editor<QCheckBox>(dialog, V4L2_CID_FOCUS_AUTO)->click();
  EXPECT_TRUE(focus->isEnabled());
  Editor<QCheckBox>(dialog, V4L2_CID_FOCUS_AUTO)->click();
  EXPECT_FALSE(focus->isEnabled());

  // The preview ran on through all of it.
  const int32_t frames = window_->Session().HookState().FrameCount;
  EXPECT_TRUE(WaitFor([&] { return window_->Session().HookState().FrameCount > frames + 5; }, 5'000));
}

// Pixels lighter than mid-grey across the middle rows. The modelled camera's picture is a ramp
// that wraps and moves along, so a whole row always holds some at the default brightness, and
// none once the brightness is 100 below it.
int LightPixels(const QImage& picture) {
  int count = 0;
  for (int y = picture.height() * 3 / 8; y < picture.height() * 5 / 8; ++y) {
    for (int x = 0; x < picture.width(); ++x) count += qGray(picture.pixel(x, y)) > 150;
  }
  return count;
}

TEST_F(CameraSettings, ABrightnessChangeShowsInThePreviewAndTheRecordingWhileTheyRun) {
  window_->N29->setChecked(false);  // no photo frame over the picture's sides
  StartPreview();
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);
  window_->B_avi_start->click();
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  RunEventsFor(1'200);
  EXPECT_GT(LightPixels(window_->PreviewPicture()), 1000);
  Slide(dialog, V4L2_CID_BRIGHTNESS, 28);  // 100 below the default
  RunEventsFor(1'200);
  EXPECT_LT(LightPixels(window_->PreviewPicture()), 50);
  window_->b_avi_stop->click();

  const QImage early = DecodedFrameAt(RecordingFile(), 0.6, home_->filePath("early.png"));
  const QImage late = DecodedFrameAt(RecordingFile(), 2.0, home_->filePath("late.png"));
  ASSERT_EQ(early.size(), QSize(640, 480));
  ASSERT_EQ(late.size(), QSize(640, 480));
  EXPECT_GT(LightPixels(early), 1000);
  EXPECT_LT(LightPixels(late), 50);
}

TEST_F(CameraSettings, ValuesComeBackAtTheNextConnectOfTheSameCameraOnly) {
  StartPreview();
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);
  Slide(dialog, V4L2_CID_BRIGHTNESS, 200);
  Editor<QCheckBox>(dialog, V4L2_CID_FOCUS_AUTO)->click();
  Slide(dialog, V4L2_CID_FOCUS_ABSOLUTE, 20);
  ChooseEntry(dialog, V4L2_CID_EXPOSURE_AUTO, QStringLiteral("手动"));
  Slide(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, 97);
  CloseSettings();

  // Unplugged and back: the camera holds its defaults until the connect sets the kept values.
  Replug(FakeCamera::UvcWebcam());
  EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), 128);
  Connect();
  EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), 200);
  // The focus value is kept though the driver lists it before its switch, the exposure after its menu.
  EXPECT_EQ(Value(V4L2_CID_FOCUS_AUTO), 0);
  EXPECT_EQ(Value(V4L2_CID_FOCUS_ABSOLUTE), 100);
  EXPECT_EQ(Value(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
  EXPECT_EQ(Value(V4L2_CID_EXPOSURE_ABSOLUTE), 100);
  EXPECT_EQ(Value(V4L2_CID_CONTRAST), 32) << "what the user left alone is the camera's";
  // A new window (and a new run of the program) shows the camera's values.
  dialog = OpenSettings();
  EXPECT_EQ(Editor<QSlider>(dialog, V4L2_CID_BRIGHTNESS)->value(), 200);
  CloseSettings();

  // The same model in another port is another camera.
  FakeCamera other = FakeCamera::UvcWebcam();
  other.busInfo = "usb-0000:00:14.0-2";
  Replug(other);
  Connect();
  EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), 128);
  EXPECT_EQ(Value(V4L2_CID_FOCUS_AUTO), 1);
}

TEST_F(CameraSettings, ACameraBackFromAGlitchGetsItsValuesAgainUnderItsNewNode) {
  StartPreview();
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);
  Slide(dialog, V4L2_CID_BRIGHTNESS, 200);
  CloseSettings();

  // The running preview loses the camera, which comes back as another node with its defaults.
  cameras_.UnplugAfterFrames(0, 5, FakeV4l2System::Return{1, std::chrono::milliseconds(300), FakeCamera::UvcWebcam()});
  ASSERT_TRUE(WaitFor([this] { return cameras_.LastReturn() != std::chrono::steady_clock::time_point{}; }, 10'000));
  ASSERT_TRUE(WaitFor([this] { return cameras_.ControlValue("/dev/video1", V4L2_CID_BRIGHTNESS) == 200; }, 10'000))
      << "brightness " << cameras_.ControlValue("/dev/video1", V4L2_CID_BRIGHTNESS);
}

TEST_F(CameraSettings, ValuesAreSetAgainAfterTheFormatChangeThatResetsThem) {
  FakeCamera resetting = FakeCamera::UvcWebcam();
  resetting.controlsResetOnFormat = true;
  Replug(resetting);
  StartPreview();
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);
  Slide(dialog, V4L2_CID_CONTRAST, 60);
  ChooseEntry(dialog, V4L2_CID_POWER_LINE_FREQUENCY, QStringLiteral("50 Hz"));

  // Another size (raw at 10 a second): the driver is given a new format, which puts its controls
  // back to defaults.
  window_->se1->setValue(1280);
  window_->se2->setValue(720);
  window_->e_frame->setValue(100);
  Reconnect();
  ASSERT_EQ(cameras_.LastStreamed(kNode).width, 1280u);
  EXPECT_EQ(Value(V4L2_CID_CONTRAST), 60);
  EXPECT_EQ(Value(V4L2_CID_POWER_LINE_FREQUENCY), V4L2_CID_POWER_LINE_FREQUENCY_50HZ);
  // And the window, still open, shows them.
  dialog->Refresh();
  EXPECT_EQ(Editor<QSlider>(dialog, V4L2_CID_CONTRAST)->value(), 60);

  // A recording opens the camera anew, and sets them again.
  window_->B_avi_start->click();
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  EXPECT_EQ(Value(V4L2_CID_CONTRAST), 60);
  RunEventsFor(1'200);
  window_->b_avi_stop->click();
  EXPECT_EQ(Value(V4L2_CID_CONTRAST), 60);
}

TEST_F(CameraSettings, RestoringTheDefaultsPutsTheDriversDefaultsBackAndKeepsNothing) {
  StartPreview();
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);
  Slide(dialog, V4L2_CID_BRIGHTNESS, 10);
  ChooseEntry(dialog, V4L2_CID_POWER_LINE_FREQUENCY, QStringLiteral("关闭"));
  ChooseEntry(dialog, V4L2_CID_EXPOSURE_AUTO, QStringLiteral("手动"));
  Slide(dialog, V4L2_CID_EXPOSURE_ABSOLUTE, 997);
  Editor<QCheckBox>(dialog, V4L2_CID_FOCUS_AUTO)->click();
  Slide(dialog, V4L2_CID_FOCUS_ABSOLUTE, 30);

  dialog->DefaultsButton()->click();
  const struct {
    uint32_t id;
    int64_t defaultValue;
  } defaults[] = {{V4L2_CID_BRIGHTNESS, 128},
                  {V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CID_POWER_LINE_FREQUENCY_60HZ},
                  {V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY},
                  {V4L2_CID_EXPOSURE_ABSOLUTE, 250},
                  {V4L2_CID_FOCUS_AUTO, 1},
                  {V4L2_CID_FOCUS_ABSOLUTE, 0}};
  for (const auto& d : defaults) EXPECT_EQ(Value(d.id), d.defaultValue) << std::hex << d.id;
  EXPECT_EQ(Editor<QSlider>(dialog, V4L2_CID_BRIGHTNESS)->value(), 128);
  EXPECT_FALSE(Editor<QSlider>(dialog, V4L2_CID_EXPOSURE_ABSOLUTE)->isEnabled());
  EXPECT_EQ(Editor<QComboBox>(dialog, V4L2_CID_POWER_LINE_FREQUENCY)->currentText(), QStringLiteral("60 Hz"));
  EXPECT_TRUE(dialog->MessageText().isEmpty());

  // Nothing kept: a camera that comes back with other values keeps them at the next connect.
  CloseSettings();
  window_->btn_close->click();
  const size_t writes = cameras_.ControlWrites(kNode).size();
  window_->btn_open->click();
  ASSERT_TRUE(WaitFor([this] { return window_->Label4->text().startsWith(QStringLiteral("已连接:")); }, 30'000));
  EXPECT_EQ(cameras_.ControlWrites(kNode).size(), writes);
}

TEST_F(CameraSettings, OnTheFfmpegInputPathTheSettingsWorkTheSame) {
  RegisterModelledV4l2Input();
  FakeCamera resetting = FakeCamera::UvcWebcam();
  resetting.controlsResetOnFormat = true;
  Replug(resetting);
  window_->RadioButton1->setChecked(true);  // "使用directshow": the camera by name, through FFmpeg
  StartPreview();
  ASSERT_EQ(LastModelledV4l2Opening().inputFormat, "yuyv422") << "not the FFmpeg input's path";
  CameraSettingsDialog* dialog = OpenSettings();
  ASSERT_TRUE(dialog);
  Slide(dialog, V4L2_CID_BRIGHTNESS, 200);
  EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), 200);
  ChooseEntry(dialog, V4L2_CID_EXPOSURE_AUTO, QStringLiteral("手动"));
  EXPECT_TRUE(Editor<QSlider>(dialog, V4L2_CID_EXPOSURE_ABSOLUTE)->isEnabled());
  CloseSettings();

  // The input sets the format anew at the next connect, which resets the controls; the kept
  // values follow it.
  Reconnect();
  EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), 200);
  EXPECT_EQ(Value(V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
}

TEST_F(CameraSettings, KeptValuesTheCameraNoLongerTakesAreSkippedWithALogLine) {
  // Kept by an earlier run: contrast, a control this camera does not offer (zoom), and a
  // brightness above its range.
  const QString key = QStringLiteral("usb-0000%3A00%3A14.0-1%20HD%20Webcam%20C270");
  ASSERT_TRUE(WriteIniString(QDir(settings_.path()).filePath("Vexlo.ini"), QStringLiteral("camera_settings"), key,
                             QStringLiteral("980901=50 9a090d=3 980900=300")));
  LogCapture log;
  StartPreview();
  EXPECT_EQ(Value(V4L2_CID_CONTRAST), 50);
  EXPECT_EQ(Value(V4L2_CID_BRIGHTNESS), 128);
  const QString lines = log.Text();
  EXPECT_TRUE(lines.contains(QStringLiteral("0x009a090d is no longer offered"))) << lines.toStdString();
  EXPECT_TRUE(lines.contains(QStringLiteral("300 is out of the range of Brightness"))) << lines.toStdString();
}

}  // namespace
