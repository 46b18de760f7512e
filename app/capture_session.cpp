#include "app/capture_session.h"

#include "app/capture_session_clock.h"
#include "app/capture_session_sound.h"
#include "app/button_edit.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/option_texts.h"
#include "app/radio_group.h"
#include "app/settings_file.h"
#include "audio/recording_source.h"
#include "deploy/ffmpegdll.h"
#include "devices/device_listing.h"
#include "util/errors.h"
#include "util/file_helpers.h"
#include "util/ini_file.h"
#include "util/pictures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

QString GetVideoDeviceName(int index) {
  if (index < 0) return QString();
  QStringList names;
  ListDeviceNames(names, VideoInputDeviceCategory, true);
  return index < names.size() ? names.at(index) : QString();
}

namespace {

// A colour reference (red + green * 256 + blue * 65536) of the text colour of a control.
int TextColorRef(const QWidget& control) {
  const QColor colour = control.palette().color(QPalette::Text);
  return colour.red() + colour.green() * 256 + colour.blue() * 65536;
}

}  // namespace

CaptureSession::CaptureSession(TF_main& window)
    : window_(window),
      mailbox_([&window](std::function<void()> update) {
                 QMetaObject::invokeMethod(&window, std::move(update), Qt::QueuedConnection);
               },
               {[this](const QString& connectionText, const QString& statusText) {
                  ShowHookStatus(connectionText, statusText);
                },
                [&window](const QImage& frame) { window.SetPreviewPicture(frame); },
                [&window](const QString& number) { window.e_index->setText(number); }}),
      hook_({&window.BitmapMutex, &window.FrameBitmap, &window.WatermarkBitmap, &window.Recording,
             &window.SnapshotRequested, &window.FrameCount, &window.ConnectTick, &window.RecordStartTick},
            snapshots_, pictureNumber_, mailbox_) {
  encoder_.OnVideoOutputHook = [this](TFFEncoder*, PHookInfo info) { hook_.ProcessFrame(*info); };
  connect(&window_, &TF_main::HookInputsChanged, this, &CaptureSession::PublishHookSnapshot);
  // Only the user's typing sets the number; the hook's own updates come back as setText.
  connect(window_.e_index, &QLineEdit::textEdited, this, [this](const QString& text) { pictureNumber_.Set(text); });
  PublishHookSnapshot();
}

CaptureSession::~CaptureSession() {
  // Parts of the window are already gone: a frame still on its way must not reach them.
  mailbox_.DisconnectWindow();
  encoder_.StopTasks(true);
}

void CaptureSession::ReportErrors(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const VexloError& error) {
    ShowMessageBox(&window_, error.message());
  } catch (const std::exception& error) {
    ShowMessageBox(&window_, QString::fromUtf8(error.what()));
  }
}

void CaptureSession::Connect() {
  ReportErrors([this] { ConnectSession(); });
}

void CaptureSession::CloseDevice() {
  ReportErrors([this] { CloseSession(); });
}

void CaptureSession::StartRecording() {
  ReportErrors([this] {
    window_.Recording = true;
    // Until the session is up the hook counts from here, not from an earlier recording.
    window_.RecordStartTick = MillisecondTick();
    CloseSession();
    ConnectSession();
    window_.SetSessionButtons(SessionButtonState::Recording);
    window_.SetStatusText(QStringLiteral("正在录像,请稍等......"));
    window_.RecordStartTick = MillisecondTick();
  });
}

void CaptureSession::StopRecording() {
  ReportErrors([this] {
    window_.Recording = false;
    // The recording ends now; closing the file and starting the preview do not count.
    const uint32_t seconds = ElapsedSeconds(MillisecondTick(), window_.RecordStartTick);
    CloseSession();
    // The preview keeps showing how long the recording was, until the device is closed.
    recordingEndText_ = QStringLiteral("录像结束,共录制") + FormatElapsedTime(seconds);
    ConnectSession();
    window_.SetSessionButtons(SessionButtonState::Previewing);
    window_.SetStatusText(recordingEndText_);
    RestoreSessionSoundSource(savedSoundLevels_);
  });
}

void CaptureSession::RequestStillPicture() { window_.SnapshotRequested = true; }

void CaptureSession::CloseSession() {
  window_.SetSessionButtons(SessionButtonState::Idle);
  encoder_.StopTasks(true);
  mailbox_.DropPendingUpdates();
  recordingEndText_.clear();
  PublishHookSnapshot();
  window_.SetStatusText(window_.IdleStatusText());
  window_.Label4->clear();
  AllowScreenSaver(true);
}

void CaptureSession::ConnectSession() {
  window_.FrameCount = 0;
  window_.se1->setValue(EvenFrameSize(window_.se1->value()));
  window_.se2->setValue(EvenFrameSize(window_.se2->value()));

  LoadFFmpegLibraries(&encoder_);
  RegisterWaveCaptureDevice();
  RegisterVFWCaptureDevice();
  RegisterFrameOutputDevice();
  encoder_.StopTasks(true);
  mailbox_.DropPendingUpdates();

  const bool recording = window_.Recording;
  const QString outputFileName =
      recording ? window_.E_avi->text() + QLatin1Char('.') + window_.cb_file->currentText() : QString();
  if (!outputFileName.isEmpty() && !PrepareOutputFile(outputFileName)) return;
  QCoreApplication::processEvents();
  if (recording) SelectSessionSoundSource(window_.rg->itemIndex(), savedSoundLevels_);

  const int task = StartEncoderTask(outputFileName);
  if (task < 0) return;
  window_.SetSessionButtons(SessionButtonState::Previewing);
  LoadSessionPictures();

  window_.ConnectTick = MillisecondTick();
  window_.FrameCount = 0;
  pictureNumber_.Set(window_.e_index->text());
  PublishHookSnapshot();
  encoder_.StartTask(task);
}

bool CaptureSession::PrepareOutputFile(const QString& fileName) {
  const QString folder = GetFileFolder(fileName);
  if (!CheckFolderExists(folder, true)) {
    ShowMessageBox(&window_, QStringLiteral("路径不能被创建\r\n") + folder);
    return false;
  }
  if (CheckFileExists(fileName, true)) {
    DeleteFileRetry(fileName, false, 1);
    QCoreApplication::processEvents();
  }
  if (CheckFileExists(fileName, true)) {
    ShowMessageBox(&window_, QStringLiteral("输出文件已存在,不能被覆盖\r\n") + fileName);
    return false;
  }
  return true;
}

// Sets up the encoder's task: video input, sound input and output. The task's index, or -1
// after the reason was shown.
int CaptureSession::StartEncoderTask(const QString& outputFileName) {
  encoder_.ClearTasks();
  const std::string delay = QString::number(window_.e_frame->value()).toStdString();

  const bool useVfw = window_.RadioButton2->isChecked();
  const SessionInput video =
      BuildVideoInput(useVfw, delay, useVfw ? std::string() : GetVideoDeviceName(0).toStdString());
  TInputOptions inputOptions;
  InitInputOptions(&inputOptions);
  inputOptions.Options = video.Options;
  const int task = encoder_.AddTask(video.FileName, inputOptions);
  if (task < 0) {
    ShowMessageBox(&window_, QString::fromStdString(encoder_.LastErrorText()));
    return -1;
  }

  const std::optional<SessionInput> sound =
      BuildSoundInput(window_.rg->itemIndex(), AudioSystemVersion(), FindMicrophoneIndex);
  if (sound) {
    InitInputOptions(&inputOptions);
    inputOptions.Options = sound->Options;
    if (encoder_.AddInput(task, sound->FileName, inputOptions) < 0) {
      ShowMessageBox(&window_, QString::fromStdString(encoder_.LastErrorText()));
      return -1;
    }
  }

  OutputOptionSettings settings;
  settings.Recording = !outputFileName.isEmpty();
  settings.Extension = GetFileExt(outputFileName, true).toStdString();
  settings.Width = QString::number(window_.se1->value()).toStdString();
  settings.Height = QString::number(window_.se2->value()).toStdString();
  settings.Delay = delay;
  settings.HasLibfaac = encoder_.HasEncoder("libfaac");
  TOutputOptions outputOptions;
  InitOutputOptions(&outputOptions);
  outputOptions.Options = BuildOutputOptionText(settings);
  outputOptions.VideoInputHook = false;
  outputOptions.VideoOutputHook = true;
  outputOptions.VideoHookBitsPixel = window_.CheckBox1->isChecked() ? 32 : 24;
  const std::string output = settings.Recording ? outputFileName.toStdString() : foa_.IdentityText();
  if (encoder_.SetOutput(task, output, outputOptions) < 0) {
    encoder_.RemoveTask(task);
    ShowMessageBox(&window_, QStringLiteral("设置输出文件失败!\r\n") + QString::fromStdString(encoder_.LastErrorText()),
                   QStringLiteral("提示"), true);
    return -1;
  }
  return task;
}

// The photo frame (the chosen picture, else the built-in one) at the session's size, and the
// picture watermark when its file is there. A picture that cannot be decoded raises.
void CaptureSession::LoadSessionPictures() {
  const QString frameFile = ReadIniString(SettingsFilePath(), QStringLiteral("image"), QStringLiteral("frame_file"), QString());
  const QString watermarkFile = window_.RzButtonEdit1->text();
  const int width = window_.se1->value(), height = window_.se2->value();
  std::lock_guard lock(window_.BitmapMutex);
  if (CheckFileExists(frameFile, true)) {
    LoadPictureFile(frameFile, window_.FrameBitmap);
  } else {
    window_.FrameBitmap = window_.DefaultFrameBitmap;
  }
  StretchBitmap(window_.FrameBitmap, width, height);
  if (CheckFileExists(watermarkFile, true)) LoadPictureFile(watermarkFile, window_.WatermarkBitmap);
}

void CaptureSession::PublishHookSnapshot() {
  HookSnapshot snapshot;
  snapshot.PreviewStatusText = recordingEndText_.isEmpty() ? window_.IdleStatusText() : recordingEndText_;
  snapshot.UsePhotoFrame = window_.N29->isChecked();
  snapshot.PictureWatermark = window_.chk1->isChecked();
  snapshot.WatermarkFile = window_.RzButtonEdit1->text();
  snapshot.WatermarkPosition = window_.rg1->itemIndex();
  snapshot.TextWatermark = window_.chk2->isChecked();
  snapshot.WatermarkText = window_.RzButtonEdit2->text();
  snapshot.WatermarkFont = window_.RzButtonEdit2->font();
  snapshot.WatermarkTextColor = TextColorRef(*window_.RzButtonEdit2);
  snapshot.StillFolder = window_.E_bmp->text();
  snapshot.StillType = window_.cb_bmp->currentText();
  snapshots_.Publish(std::move(snapshot));
}

void CaptureSession::ShowHookStatus(const QString& connectionText, const QString& statusText) {
  window_.Label4->setText(connectionText);
  window_.SetStatusText(statusText);
}
