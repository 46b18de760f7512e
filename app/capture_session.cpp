#include "app/capture_session.h"

#include "app/capture_session_clock.h"
#include "app/capture_session_sound.h"
#include "app/control_values.h"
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
    RestoreRecordingSource();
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
  const SessionSettings settings = ReadSessionSettings(window_);
  window_.se1->setValue(settings.Width);
  window_.se2->setValue(settings.Height);

  LoadFFmpegLibraries(&encoder_);
  RegisterWaveCaptureDevice();
  RegisterVFWCaptureDevice();
  RegisterFrameOutputDevice();
  encoder_.StopTasks(true);
  mailbox_.DropPendingUpdates();

  const bool recording = window_.Recording;
  if (recording && !PrepareOutputFile(RecordingFileName(settings))) return;
  QCoreApplication::processEvents();
  if (recording) SelectSessionSoundSource(settings.SoundChoice);

  const int task = StartEncoderTask(settings, recording);
  if (task < 0) return;
  window_.SetSessionButtons(SessionButtonState::Previewing);
  LoadSessionPictures(settings);

  window_.ConnectTick = MillisecondTick();
  window_.FrameCount = 0;
  pictureNumber_.Set(settings.PictureNumber);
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
int CaptureSession::StartEncoderTask(const SessionSettings& session, bool recording) {
  encoder_.ClearTasks();
  const std::string delay = std::to_string(session.FrameDelay);

  const SessionInput video = BuildVideoInput(session.UseVfw, delay,
                                             session.UseVfw ? std::string() : GetVideoDeviceName(0).toStdString());
  TInputOptions inputOptions;
  InitInputOptions(&inputOptions);
  inputOptions.Options = video.Options;
  const int task = encoder_.AddTask(video.FileName, inputOptions);
  if (task < 0) {
    ShowMessageBox(&window_, QString::fromStdString(encoder_.LastErrorText()));
    return -1;
  }

  const std::optional<SessionInput> sound =
      BuildSoundInput(session.SoundChoice, AudioSystemVersion(), FindMicrophoneIndex);
  if (sound) {
    InitInputOptions(&inputOptions);
    inputOptions.Options = sound->Options;
    if (encoder_.AddInput(task, sound->FileName, inputOptions) < 0) {
      ShowMessageBox(&window_, QString::fromStdString(encoder_.LastErrorText()));
      return -1;
    }
  }

  OutputOptionSettings settings;
  settings.Recording = recording;
  settings.Extension = recording ? "." + ContainerExtension(session.Container).toStdString() : std::string();
  settings.Width = std::to_string(session.Width);
  settings.Height = std::to_string(session.Height);
  settings.Delay = delay;
  settings.HasLibfaac = encoder_.HasEncoder("libfaac");
  TOutputOptions outputOptions;
  InitOutputOptions(&outputOptions);
  outputOptions.Options = BuildOutputOptionText(settings);
  outputOptions.VideoInputHook = false;
  outputOptions.VideoOutputHook = true;
  outputOptions.VideoHookBitsPixel = session.HighQuality ? 32 : 24;
  const std::string output = recording ? RecordingFileName(session).toStdString() : foa_.IdentityText();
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
void CaptureSession::LoadSessionPictures(const SessionSettings& settings) {
  const QString frameFile = ReadIniString(SettingsFilePath(), QStringLiteral("image"), QStringLiteral("frame_file"), QString());
  const QString& watermarkFile = settings.WatermarkFile;
  const int width = settings.Width, height = settings.Height;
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
  HookSnapshot snapshot = ReadHookControls(window_);
  snapshot.PreviewStatusText = recordingEndText_.isEmpty() ? window_.IdleStatusText() : recordingEndText_;
  snapshots_.Publish(std::move(snapshot));
}

void CaptureSession::ShowHookStatus(const QString& connectionText, const QString& statusText) {
  window_.Label4->setText(connectionText);
  window_.SetStatusText(statusText);
}
