#include "app/capture_session.h"

#include "app/capture_session_clock.h"
#include "app/capture_session_sound.h"
#include "app/control_values.h"
#include "app/option_texts.h"
#include "audio/recording_source.h"
#include "deploy/ffmpegdll.h"
#include "devices/device_listing.h"
#include "platform/platform_services.h"
#include "util/errors.h"
#include "util/file_helpers.h"

#include <QCoreApplication>

#include <thread>

QString GetVideoDeviceName(int index) {
  if (index < 0) return QString();
  QStringList names;
  ListDeviceNames(names, VideoInputDeviceCategory, true);
  return index < names.size() ? names.at(index) : QString();
}

CaptureSession::CaptureSession(SessionView& view)
    : view_(view),
      mailbox_([this](std::function<void()> update) {
                 // Queued on the session, which lives on the window's thread: deliveries still
                 // waiting when it goes are dropped with it.
                 QMetaObject::invokeMethod(this, std::move(update), Qt::QueuedConnection);
               },
               {[this](const QString& connectionText, const QString& statusText) {
                  ShowHookStatus(connectionText, statusText);
                },
                [this](const QImage& frame) { view_.SetPreviewPicture(frame); },
                [this](const QString& number) { view_.SetPictureNumber(number); }}),
      hook_(hookState_, snapshots_, pictureNumber_, mailbox_) {
  encoder_.OnVideoOutputHook = [this](TFFEncoder*, PHookInfo info) { hook_.ProcessFrame(*info); };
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
    ShowMessage(error.message());
  } catch (const std::exception& error) {
    ShowMessage(QString::fromUtf8(error.what()));
  }
}

void CaptureSession::ShowMessage(const QString& text, const QString& title, bool topmost) {
  view_.ShowMessage(text, title, topmost);
}

void CaptureSession::Connect() {
  ReportErrors([this] { ConnectSession(); });
}

void CaptureSession::CloseDevice() {
  ReportErrors([this] { CloseSession(); });
}

void CaptureSession::StartRecording() {
  ReportErrors([this] {
    unfinished_.WaitUntilDone();
    hookState_.Recording = true;
    // Until the session is up the hook counts from here, not from an earlier recording.
    hookState_.RecordStartTick = MillisecondTick();
    CloseSession();
    ConnectSession();
    view_.SetSessionButtons(SessionButtonState::Recording);
    view_.SetStatusText(QStringLiteral("正在录像,请稍等......"));
    hookState_.RecordStartTick = MillisecondTick();
  });
}

void CaptureSession::StopRecording() {
  ReportErrors([this] {
    hookState_.Recording = false;
    // The recording ends now; closing the file and starting the preview do not count.
    const uint32_t seconds = ElapsedSeconds(MillisecondTick(), hookState_.RecordStartTick);
    CloseSession();
    // The preview keeps showing how long the recording was, until the device is closed.
    recordingEndText_ = QStringLiteral("录像结束,共录制") + FormatElapsedTime(seconds);
    ConnectSession();
    view_.SetSessionButtons(SessionButtonState::Previewing);
    view_.SetStatusText(recordingEndText_);
    RestoreSessionSoundSource(savedSoundLevels_);
  });
}

void CaptureSession::FinishWithoutDisplay() {
  mailbox_.DisconnectWindow();
  const bool recording = hookState_.Recording;
  // The wait runs on a thread of its own, which has no events that it could serve.
  std::thread([this, recording] {
    encoder_.StopTasks(true);
    if (recording) RestoreSessionSoundSource(savedSoundLevels_);
  }).join();
  journal_.FinishAll();
}

void CaptureSession::RequestStillPicture() { hookState_.SnapshotRequested = true; }

void CaptureSession::CloseSession() {
  view_.SetSessionButtons(SessionButtonState::Idle);
  encoder_.StopTasks(true);
  journal_.FinishAll();
  mailbox_.DropPendingUpdates();
  recordingEndText_.clear();
  PublishHookSnapshot();
  view_.SetStatusText(view_.IdleStatusText());
  view_.SetConnectionText(QString());
  AllowScreenSaver(true);
}

void CaptureSession::ConnectSession() {
  hookState_.FrameCount = 0;
  const SessionSettings settings = view_.SessionControls();
  view_.ShowFrameSize(settings.Width, settings.Height);

  LoadFFmpegLibraries(&encoder_);
  unfinished_.Start([this](const QString& text) { ShowRepairOutcome(text); });
  RegisterWaveCaptureDevice();
  RegisterVFWCaptureDevice();
  RegisterFrameOutputDevice();
  encoder_.StopTasks(true);
  mailbox_.DropPendingUpdates();

  const bool recording = hookState_.Recording;
  const QString outputFileName = recording ? RecordingFileName(settings) : QString();
  if (recording && !PrepareOutputFile(outputFileName)) return;
  if (recording) journal_.Begin(outputFileName);
  QCoreApplication::processEvents();
  if (recording) SelectSessionSoundSource(settings.SoundChoice, savedSoundLevels_);

  const int task = StartEncoderTask(settings, recording);
  if (task < 0) return;
  view_.SetSessionButtons(SessionButtonState::Previewing);
  LoadSessionPictures(settings);

  hookState_.ConnectTick = MillisecondTick();
  hookState_.FrameCount = 0;
  pictureNumber_.Set(settings.PictureNumber);
  PublishHookSnapshot();
  encoder_.StartTask(task);
}

bool CaptureSession::PrepareOutputFile(const QString& fileName) {
  const QString folder = GetFileFolder(fileName);
  if (!CheckFolderExists(folder, true)) {
    ShowMessage(QStringLiteral("路径不能被创建\r\n") + folder);
    return false;
  }
  if (CheckFileExists(fileName, true)) {
    DeleteFileRetry(fileName, false, 1);
    QCoreApplication::processEvents();
  }
  if (CheckFileExists(fileName, true)) {
    ShowMessage(QStringLiteral("输出文件已存在,不能被覆盖\r\n") + fileName);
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
    ShowMessage(QString::fromStdString(encoder_.LastErrorText()));
    return -1;
  }

  const std::optional<SessionInput> sound =
      BuildSoundInput(session.SoundChoice, Platform().AudioSystemVersion(), FindMicrophoneIndex);
  if (sound) {
    InitInputOptions(&inputOptions);
    inputOptions.Options = sound->Options;
    if (encoder_.AddInput(task, sound->FileName, inputOptions) < 0) {
      ShowMessage(QString::fromStdString(encoder_.LastErrorText()));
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
    ShowMessage(QStringLiteral("设置输出文件失败!\r\n") + QString::fromStdString(encoder_.LastErrorText()),
                   QStringLiteral("提示"), true);
    return -1;
  }
  return task;
}

// The photo frame at the session's size, and the picture watermark when its file is there (it
// may have been typed instead of chosen). A picture that cannot be decoded raises.
void CaptureSession::LoadSessionPictures(const SessionSettings& settings) {
  pictures_.SetFrameSize(QSize(settings.Width, settings.Height));
  if (CheckFileExists(settings.WatermarkFile, true)) pictures_.LoadWatermark(settings.WatermarkFile);
}

void CaptureSession::SetBuiltInPhotoFrame(QImage picture) {
  pictures_.SetBuiltInPhotoFrame(std::move(picture));
  PublishHookSnapshot();
}

void CaptureSession::ChoosePhotoFrame(const QString& file) {
  pictures_.ChoosePhotoFrame(file);
  PublishHookSnapshot();
}

void CaptureSession::LoadWatermark(const QString& file) {
  pictures_.LoadWatermark(file);
  PublishHookSnapshot();
}

void CaptureSession::ClearPictures() {
  pictures_.Clear();
  PublishHookSnapshot();
}

void CaptureSession::HookControlsChanged() { PublishHookSnapshot(); }

void CaptureSession::PictureNumberTyped(const QString& number) { pictureNumber_.Set(number); }

void CaptureSession::PublishHookSnapshot() {
  HookSnapshot snapshot = view_.HookControls();
  snapshot.PreviewStatusText = recordingEndText_.isEmpty() ? view_.IdleStatusText() : recordingEndText_;
  snapshot.PhotoFrame = pictures_.PhotoFrame();
  snapshot.WatermarkPicture = pictures_.Watermark();
  snapshots_.Publish(std::move(snapshot));
}

void CaptureSession::ShowRepairOutcome(const QString& text) {
  // The preview keeps the note on the status bar, as it keeps a recording's length.
  recordingEndText_ = text;
  PublishHookSnapshot();
  view_.SetStatusText(text);
}

void CaptureSession::ShowHookStatus(const QString& connectionText, const QString& statusText) {
  view_.SetConnectionText(connectionText);
  view_.SetStatusText(statusText);
}
