#pragma once
// The main window: the top bar with the picture and recording paths and the device buttons,
// the preview image, the side panel with the recording, sound and watermark settings and the
// session buttons, the status bar and the menu. Every control carries its designer name as its
// object name, which is also its key in the settings file.

#include "app/session_view.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QColor;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTimer;
class CameraSettingsDialog;
class CaptureSession;
class MicrophoneChooser;
class SoundMetersPanel;
class PreviewImage;
class TButtonEdit;
class TRadioGroup;

// The window is the capture session's view: the session reads the controls through it and
// shows its state on it.
class TF_main : public QMainWindow, public SessionView {
  Q_OBJECT

 public:
  explicit TF_main(QWidget* parent = nullptr);
  ~TF_main() override;

  SessionSettings SessionControls() const override;
  HookSnapshot HookControls() const override;
  void ShowFrameSize(int width, int height) override;
  void ShowCameraModes(const std::vector<CameraModeOffer>& modes) override;
  void SetSessionButtons(SessionButtonState state) override;
  void SetStatusText(const QString& text) override;
  QString StatusText() const;
  QString IdleStatusText() const override { return idleStatusText_; }
  void SetConnectionText(const QString& text) override;
  void WithdrawH264Choice() override;
  // Shows a frame (or any picture) in the preview image.
  void SetPreviewPicture(const QImage& picture) override;
  QImage PreviewPicture() const;
  void SetPictureNumber(const QString& number) override;
  void ShowMessage(const QString& text, const QString& title, bool topmost) override;
  void SessionOperationEnded() override;

  // "摄像头设置…" is on for a camera of the machine, off without one and for the test camera.
  void UpdateCameraSettingsItem();
  // The open camera settings window, else null.
  CameraSettingsDialog* CameraSettingsWindow() const;

  // Drives the encoder behind the five session buttons and runs the frame hook.
  CaptureSession& Session() { return *session_; }

  // Menu.
  QMenuBar* MainMenu1;
  QAction* N2;   // 退出
  QAction* N29;  // 使用像框
  QAction* N26;  // 选择像框图片
  QAction* CameraSettingsItem;  // 摄像头设置…
  QAction* N31;  // 不使用皮肤
  QAction* N6;   // help
  QAction* N7;   // 软件许可协议
  QAction* N27;  // separator
  QAction* N4;   // 关于

  // Top bar.
  QFrame* Panel2;
  QLabel* Label2;
  QLineEdit* E_bmp;
  QLineEdit* e_index;
  QLabel* Label9;
  QComboBox* cb_bmp;
  QLabel* Label3;
  QLineEdit* E_avi;
  QLabel* Label8;
  QComboBox* cb_file;
  QPushButton* btn_open;
  QPushButton* btn_close;
  QPushButton* B_exit;

  // Status bar.
  QLabel* Panel3;
  QLabel* Label4;

  // Client area.
  QScrollArea* ScrollBox1;
  QFrame* pnl1;
  PreviewImage* img1;
  QWidget* Panel1;
  QLabel* HintLabel;
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QSpinBox* e_frame;
  QSpinBox* se1;
  QSpinBox* se2;
  QComboBox* cb_camera_mode;  // "摄像头分辨率": the camera's modes; choosing one fills the three above
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QCheckBox* CheckBox1;
  QLabel* lbl_codec;    // 视频编码
  QComboBox* cb_codec;  // MPEG-4 / H.264
  QWidget* TabSheet2;
  TRadioGroup* rg;
  QLabel* lbl_microphone;
  MicrophoneChooser* cb_microphone;  // 录音设备
  SoundMetersPanel* pnl_meters;      // the level of each source recorded
  QTabWidget* pgc1;
  QWidget* ts1;
  QCheckBox* chk1;
  TRadioGroup* rg1;
  QLabel* Label1;
  TButtonEdit* RzButtonEdit1;
  QWidget* ts2;
  QCheckBox* chk2;
  TRadioGroup* rg3;
  QLabel* Label5;
  TButtonEdit* RzButtonEdit2;
  QPushButton* B_bmp;
  QPushButton* B_avi_start;
  QPushButton* b_avi_stop;

  QTimer* Timer1;  // the start-up timer

 signals:
  // A control the frame hook reads has changed (the hook works from a copy of them).
  void HookInputsChanged();

 public slots:
  // The five session buttons.
  void btn_openClick();
  void btn_closeClick();
  void B_avi_startClick();
  void b_avi_stopClick();
  void B_bmpClick();
  void cb_camera_modeChange(int index);

  void Timer1Timer();
  // The display is gone and the process is ending: what closing does without the window
  // system (the recording finished, the sound put back, the settings saved), no widget changed
  // and no event served.
  void CloseWithoutDisplay();
  void ExitClick();
  void N29Click();
  void N26Click();
  void CameraSettingsItemClick();
  void N31Click();
  void RzButtonEdit1Click();
  void RzButtonEdit2Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMenu();
  void ChooseWatermarkTextColour();
  void SetWatermarkTextColour(const QColor& colour);
  void RestoreWatermarkTextLook();
  void RestoreDefaultsOfStoredValuesOutOfRange();
  QWidget* BuildTopBar();
  QWidget* BuildClientArea();
  QWidget* BuildSidePanel();
  QWidget* BuildRecordingTab();
  QWidget* BuildSoundTab();
  struct WatermarkTabNames {
    const char* tab;
    const char* check;
    QString checkCaption;
    const char* group;
    QString groupCaption;
    const char* caption;
    QString editCaption;
    const char* edit;
  };
  QWidget* BuildWatermarkTab(const WatermarkTabNames& names, QCheckBox*& check, TRadioGroup*& group, QLabel*& caption,
                             TButtonEdit*& edit);
  QLabel* BuildStatusBar();
  void ShowStatusText();
  void ConnectHookInputs();
  bool AcceptPictureNumber();
  void StartUp();
  void LoadRememberedPhotoFrame();
  void PlaceOverWorkArea();
  void CloseSessionAndSave();

  std::unique_ptr<CaptureSession> session_;
  QPointer<CameraSettingsDialog> cameraSettings_;
  QString idleStatusText_;
  QString statusText_;  // whole; Panel3 shows it shortened where the connection's text needs room
  std::vector<CameraModeOffer> cameraModes_;  // in the order of cb_camera_mode
  bool shown_ = false;
  bool closed_ = false;
  // The window was asked to close while a session was being started or stopped; it closes once
  // that is done.
  bool closeWaiting_ = false;
  // Whether the photo frame of an earlier run was looked for (it is, once the frame is on).
  bool rememberedFrameLoaded_ = false;
};
