#include "app/capture_session.h"

#include "app/camera_modes.h"
#include "app/camera_settings_store.h"
#include "app/capture_session_clock.h"
#include "app/capture_session_sound.h"
#include "app/control_values.h"
#include "app/option_texts.h"
#include "app/session_messages.h"
#include "audio/microphone_choice.h"
#include "audio/recording_source.h"
#include "deploy/ffmpegdll.h"
#include "devices/device_listing.h"
#include "platform/platform_services.h"
#include "util/errors.h"
#include "util/file_helpers.h"

#include <QCoreApplication>
#include <QFile>

#include <climits>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <utility>

namespace {

// "Vexlo Test Camera" of "video=Vexlo Test Camera".
QString DeviceName(const QString& input) { return input.mid(input.indexOf(QLatin1Char('=')) + 1); }

// The name of a wave-in device by number; empty for the default one (-1).
QString SoundDeviceName(int device) {
  if (device < 0) return QString();
  QStringList names;
  ListDeviceNames(names, AudioInputDeviceCategory, false);
  return names.value(device);
}

}  // namespace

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
                [this](const QString& number) { view_.SetPictureNumber(number); },
                [this](const QString& text) { ShowMessage(text); },
                [this](int64_t startMillis, int64_t endMillis) {
                  // A camera plugged back in starts from its driver's values.
                  ApplySavedSettingsToSessionCamera();
                  if (hookState_.Recording) journal_.NoteCameraGap(recordingFile_, startMillis, endMillis);
                }}),
      hook_(hookState_, snapshots_, pictureNumber_, mailbox_),
      diskGuard_([this](int minutesLeft) { hookState_.DiskMinutesLeft = minutesLeft; },
                 [this](const QString& why) { StopRecordingBeforeItsFileIsFull(why); }) {
  encoder_.OnVideoOutputHook = [this](TFFEncoder*, PHookInfo info) { hook_.ProcessFrame(*info); };
  encoder_.OnTaskEnded = [this](TFFEncoder*, int, const TTaskEnd& end) {
    // The engine's own words are for the log; the user is told in words of the session's own.
    if (!end.Reason.empty()) qWarning("%s", end.Reason.c_str());
    emit TaskEndedByItself({sessionNumber_.load(), end.LostInput, end.WriteErrno});
  };
  connect(this, &CaptureSession::TaskEndedByItself, this, &CaptureSession::EndAfterTaskEndedByItself,
          Qt::QueuedConnection);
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

void CaptureSession::ShowEngineFailure(const QString& text) {
  qWarning("%s", encoder_.LastErrorText().c_str());
  ShowMessage(text);
}

void CaptureSession::ShowMessage(const QString& text, const QString& title, bool topmost) {
  view_.ShowMessage(text, title, topmost);
}

void CaptureSession::RunOperation(std::initializer_list<SessionButtonState> from,
                                  const std::function<SessionButtonState()>& operation) {
  // A click served while a stop waits for the encoder must not start a session inside this one,
  // and one queued before its button was disabled must not act in another state.
  if (busy_ || std::find(from.begin(), from.end(), buttons_) == from.end()) return;
  busy_ = true;
  view_.SetSessionButtons(SessionButtonState::Busy);
  // An error leaves the buttons as they were.
  SessionButtonState buttons = buttons_;
  ReportErrors([&] { buttons = operation(); });
  buttons_ = buttons;
  view_.SetSessionButtons(buttons);
  busy_ = false;
  if (endReportedWhileBusy_) EndAfterTaskEndedByItself(*std::exchange(endReportedWhileBusy_, std::nullopt));
  view_.SessionOperationEnded();
}

void CaptureSession::Connect() {
  RunOperation({SessionButtonState::Idle},
               [this] { return ConnectSession() ? SessionButtonState::Previewing : SessionButtonState::Idle; });
}

void CaptureSession::CloseDevice() {
  RunOperation({SessionButtonState::Previewing}, [this] {
    CloseSession();
    return SessionButtonState::Idle;
  });
}

void CaptureSession::StartRecording() {
  RunOperation({SessionButtonState::Previewing}, [this] {
    unfinished_.WaitUntilDone();
    // A path that cannot take a recording is refused while the preview runs on.
    const std::optional<QString> file = ChooseRecordingFile(view_.SessionControls());
    if (!file) return SessionButtonState::Previewing;
    hookState_.Recording = true;
    // Until the session is up the hook counts from here, not from an earlier recording.
    hookState_.RecordStartTick = MillisecondTick();
    CloseSession();
    recordingStarted_ = ConnectSession(*file);
    if (recordingStarted_) {
      ShowStatus(QStringLiteral("正在录像,请稍等......"));
      hookState_.RecordStartTick = MillisecondTick();
      if (sessionRecordsSound_) soundWatch_.Start(devices_.sound.isEmpty() ? QStringLiteral("默认录音设备") : devices_.sound);
      diskGuard_.Watch(recordingFile_);
      return SessionButtonState::Recording;
    }
    // The reason has been shown; the user is back at a live preview.
    hookState_.Recording = false;
    return ConnectSession() ? SessionButtonState::Previewing : SessionButtonState::Idle;
  });
}

void CaptureSession::StopRecording() {
  RunOperation({SessionButtonState::Recording}, [this] {
    hookState_.Recording = false;
    // The recording ends now; closing the file and starting the preview do not count.
    const uint32_t seconds = ElapsedSeconds(MillisecondTick(), hookState_.RecordStartTick);
    const bool recorded = std::exchange(recordingStarted_, false);
    const RecordedContents contents = SeenContents();
    // The engine makes the same check when it closes the file, and keeps the file as it is.
    const QString file = recordingFile_;
    const bool rewriteFits = RecordingDiskGuard::RewriteFits(file);
    CloseSession();
    // The preview keeps showing how long the recording was, until the device is closed.
    if (recorded) recordingEndText_ = FinishRecordingFile(seconds, contents);
    ConnectSession();
    if (recorded) view_.SetStatusText(recordingEndText_);
    RestoreSessionSoundSource(savedSoundLevels_);
    if (recorded && !rewriteFits)
      ShowMessage(QStringLiteral("磁盘空间不足，录像文件未能整理为普通文件，已保留可以播放的录像文件\r\n") + file);
    return SessionButtonState::Previewing;
  });
}

void CaptureSession::StopRecordingBeforeItsFileIsFull(const QString& why) {
  if (buttons_ != SessionButtonState::Recording || busy_) return;
  const QString file = recordingFile_;
  StopRecording();
  ShowMessage(why + QStringLiteral("\r\n") + file);
}

// The task ended by itself (disk full, a device gone, an encoder error): the session ends as if
// the user had stopped it, and the user is told why.
void CaptureSession::EndAfterTaskEndedByItself(const TaskEndReport& report) {
  if (busy_) {
    endReportedWhileBusy_ = report;
    return;
  }
  // A report about a session that has since been replaced is of no use.
  if (report.session != sessionNumber_.load()) return;
  const QString reason = report.writeErrno != 0 ? WriteFailureText(report.writeErrno)
                                                : DeviceLostText(devices_, report.lostInput);
  const QString detail = reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason;
  RunOperation({SessionButtonState::Previewing, SessionButtonState::Recording}, [&] {
    if (!hookState_.Recording) {
      CloseSession();
      ShowMessage(QStringLiteral("设备连接已中断") + detail);
      return SessionButtonState::Idle;
    }
    hookState_.Recording = false;
    recordingStarted_ = false;
    const uint32_t seconds = ElapsedSeconds(MillisecondTick(), hookState_.RecordStartTick);
    const RecordedContents contents = SeenContents();
    CloseSession();
    recordingEndText_ = FinishRecordingFile(seconds, contents);
    view_.SetStatusText(recordingEndText_);
    RestoreSessionSoundSource(savedSoundLevels_);
    const QString gaps = CameraGapsSoFar();
    ShowMessage((contents.Empty() ? QStringLiteral("录像意外中止,录像中没有图像和声音,文件已删除\r\n")
                                  : QStringLiteral("录像意外中止,已录制的部分已保存\r\n")) +
                recordingFile_ + (gaps.isEmpty() ? QString() : QStringLiteral("\r\n") + gaps) + detail);
    return ConnectSession() ? SessionButtonState::Previewing : SessionButtonState::Idle;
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
  // The process ends right after this: the display may sleep again before it does.
  AllowScreenSaver(true);
  Platform().ScreenSaver().WaitUntilApplied();
}

void CaptureSession::RequestStillPicture() {
  // An empty picture path would save into the program's working folder, where nobody looks.
  const QString folder = view_.HookControls().StillFolder;
  if (NormalizedPath(folder).isEmpty()) {
    ShowMessage(QStringLiteral("路径不能被创建\r\n") + folder);
    return;
  }
  hookState_.SnapshotRequested = true;
}

void CaptureSession::CloseSession() {
  soundWatch_.Stop();
  diskGuard_.Stop();
  hookState_.DiskMinutesLeft = -1;
  encoder_.StopTasks(true);
  ++sessionNumber_;
  journal_.FinishAll();
  mailbox_.DropPendingUpdates();
  recordingEndText_.clear();
  cameraModeText_.clear();
  PublishHookSnapshot();
  view_.SetStatusText(view_.IdleStatusText());
  view_.SetConnectionText(QString());
  AllowScreenSaver(true);
}

RecordedContents CaptureSession::SeenContents() const {
  RecordedContents contents;
  contents.picture = hookState_.FrameCount.load() > 0;
  contents.soundTrack = sessionRecordsSound_;
  contents.sound = sessionRecordsSound_ && RecordingSoundWatch::SoundHeard();
  return contents;
}

// The length of the recording and the file it went to, which may not be the one typed.
QString CaptureSession::FinishRecordingFile(uint32_t seconds, const RecordedContents& contents) {
  // A file with nothing in it would be taken for a recording.
  if (contents.Empty()) QFile::remove(recordingFile_);
  return RecordingEndText(FormatElapsedTime(seconds), recordingFile_, contents, CameraGapsSoFar());
}

QString CaptureSession::CameraGapsSoFar() const {
  int64_t millis = hookState_.CameraGapMillis;
  if (hookState_.CameraAway) millis += static_cast<int64_t>(MillisecondTick() - hookState_.CameraAwayTick);
  return CameraGapsText(hookState_.CameraGaps, millis);
}

bool CaptureSession::ConnectSession(const QString& recordingFile) {
  hookState_.FrameCount = 0;
  hookState_.PictureCount = 0;
  hookState_.CameraAway = false;
  hookState_.CameraGaps = 0;
  hookState_.CameraGapMillis = 0;
  const SessionSettings settings = view_.SessionControls();
  view_.ShowFrameSize(settings.Width, settings.Height);

  view_.ShowCameraModes(SessionCameraModes());

  LoadFFmpegLibraries(&encoder_);
  CheckH264Encoder();
  unfinished_.Start([this](const QString& text) { ShowRepairOutcome(text); });
  RegisterWaveCaptureDevice();
  RegisterVFWCaptureDevice();
  RegisterFrameOutputDevice();
  encoder_.StopTasks(true);
  ++sessionNumber_;
  mailbox_.DropPendingUpdates();

  const bool recording = !recordingFile.isEmpty();
  if (recording) journal_.Begin(recordingFile);
  recordingFile_ = recordingFile;
  QCoreApplication::processEvents();
  if (recording) SelectSessionSoundSource(settings.SoundChoice, savedSoundLevels_);

  const int task = StartEncoderTask(settings, recordingFile);
  if (task < 0) return false;
  if (!recording) view_.SetStatusText(PreviewStatusText());
  QString pictureFailure;
  try {
    pictureFailure = LoadSessionPictures(settings);
  } catch (...) {
    // The devices the task opened are let go.
    encoder_.ClearTasks();
    throw;
  }

  hookState_.ConnectTick = MillisecondTick();
  hookState_.FrameCount = 0;
  hookState_.PictureCount = 0;
  pictureNumber_.Set(settings.PictureNumber);
  PublishHookSnapshot();
  encoder_.StartTask(task);
  if (!pictureFailure.isEmpty()) ShowMessage(pictureFailure);
  return true;
}

std::optional<QString> CaptureSession::ChooseRecordingFile(const SessionSettings& settings) {
  const QString wanted = RecordingFileName(settings);
  const QString folder = GetFileFolder(wanted);
  // A path that names only a folder would give a hidden file called ".mp4" in it.
  if (!NormalizedPath(settings.RecordingFileBase).isEmpty() && GetFileBaseName(wanted, false).isEmpty()) {
    ShowMessage(QStringLiteral("请在录像路径后面写上文件名"));
    return std::nullopt;
  }
  if (!CheckFolderExists(folder, true)) {
    ShowMessage(QStringLiteral("路径不能被创建\r\n") + folder);
    return std::nullopt;
  }
  const QString file = FreeFileName(wanted);
  if (QFile::encodeName(GetFileBaseName(file, true)).size() > NAME_MAX) {
    ShowMessage(QStringLiteral("录像文件名太长,请改短一些\r\n") + file);
    return std::nullopt;
  }
  return file;
}

// Sets up the encoder's task: video input, sound input and output. The task's index, or -1
// after the reason was shown.
int CaptureSession::StartEncoderTask(const SessionSettings& session, const QString& recordingFile) {
  const bool recording = !recordingFile.isEmpty();
  encoder_.ClearTasks();
  const std::string delay = std::to_string(session.FrameDelay);

  const QString cameraInput = GetVideoDeviceName(0);
  const SessionInput video = BuildVideoInput(session.UseVfw, delay, session.UseVfw ? std::string() : cameraInput.toStdString());
  const std::optional<SessionInput> sound = BuildSoundInput(session.SoundChoice, Platform().AudioSystemVersion(),
                                                           FindMicrophoneIndex, ChosenMicrophoneCardIndex());
  sessionRecordsSound_ = sound.has_value();
  devices_ = {DeviceName(cameraInput), sound ? SoundDeviceName(std::stoi(sound->FileName)) : QString()};
  TInputOptions inputOptions;
  InitInputOptions(&inputOptions);
  inputOptions.Options = video.Options;
  // The camera is asked for the frame size and rate the output is made at, so that it is not
  // enlarged from a smaller picture the camera happened to be in.
  inputOptions.CameraSize = std::to_string(session.Width) + "x" + std::to_string(session.Height);
  inputOptions.CameraFrameRate = "1000/" + delay;
  cameraModeText_.clear();
  const int task = encoder_.AddTask(video.FileName, inputOptions);
  if (task < 0) {
    ShowEngineFailure(CameraOpenFailureText(devices_));
    return -1;
  }
  // The camera's format is set now, which some drivers reset the controls for.
  ApplySavedSettingsToSessionCamera();
  TVideoInputMode camera;
  if (encoder_.VideoInputMode(task, &camera)) {
    cameraModeText_ = QStringLiteral("摄像头: ") + CameraModeText(camera.Width, camera.Height, camera.Format,
                                                                  camera.FramesPerSecond);
  }

  if (sound) {
    InitInputOptions(&inputOptions);
    inputOptions.Options = sound->Options;
    if (encoder_.AddInput(task, sound->FileName, inputOptions) < 0) {
      const std::string engineText = encoder_.LastErrorText();
      encoder_.ClearTasks();  // lets the camera go
      qWarning("%s", engineText.c_str());
      ShowMessage(SoundOpenFailureText(devices_));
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
  settings.HighQuality = session.HighQuality;
  settings.H264 = session.VideoCodec == VideoCodecChoice::H264 && !h264Missing_;
  TOutputOptions outputOptions;
  InitOutputOptions(&outputOptions);
  outputOptions.Options = BuildOutputOptionText(settings);
  outputOptions.VideoInputHook = false;
  outputOptions.VideoOutputHook = true;
  outputOptions.VideoHookBitsPixel = session.HighQuality ? 32 : 24;
  const std::string output = recording ? recordingFile.toStdString() : foa_.IdentityText();
  if (encoder_.SetOutput(task, output, outputOptions) < 0) {
    qWarning("%s", encoder_.LastErrorText().c_str());
    encoder_.RemoveTask(task);
    ShowMessage(QStringLiteral("设置输出文件失败!") + (recording ? QStringLiteral("\r\n") + recordingFile : QString()),
                QStringLiteral("提示"), true);
    return -1;
  }
  return task;
}

// Said once per run: a build of FFmpeg without libx264 records the MPEG-4 default instead.
void CaptureSession::CheckH264Encoder() {
  if (h264Missing_ || !TFFEncoder::LibrariesLoaded() || encoder_.HasEncoder("libx264")) return;
  h264Missing_ = true;
  std::fprintf(stderr, "Vexlo: libx264 cannot be opened: H.264 is not offered, recordings use MPEG-4\n");
  view_.WithdrawH264Choice();
}

// The photo frame at the session's size, and the picture watermark when it is switched on and
// its file is there (it may have been typed instead of chosen). A watermark that does not decode
// is left out, and the text that tells so is returned the first time only.
QString CaptureSession::LoadSessionPictures(const SessionSettings& settings) {
  pictures_.SetFrameSize(QSize(settings.Width, settings.Height));
  if (!settings.PictureWatermark || !CheckFileExists(settings.WatermarkFile, true)) return QString();
  try {
    pictures_.LoadWatermark(settings.WatermarkFile);
    reportedWatermark_.clear();
    return QString();
  } catch (const VexloError& error) {
    pictures_.ForgetWatermark();
    if (reportedWatermark_ == settings.WatermarkFile) return QString();
    reportedWatermark_ = settings.WatermarkFile;
    return error.message();
  }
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

bool CaptureSession::PictureNumberTyped(const QString& number) { return pictureNumber_.Set(number); }

QString CaptureSession::PictureNumber() const { return pictureNumber_.Text(); }

void CaptureSession::PublishHookSnapshot() {
  HookSnapshot snapshot = view_.HookControls();
  snapshot.PreviewStatusText = PreviewStatusText();
  snapshot.PhotoFrame = pictures_.PhotoFrame();
  snapshot.WatermarkPicture = pictures_.Watermark();
  snapshots_.Publish(std::move(snapshot));
}

QString CaptureSession::PreviewStatusText() const {
  if (!recordingEndText_.isEmpty()) return recordingEndText_;
  return cameraModeText_.isEmpty() ? view_.IdleStatusText() : cameraModeText_;
}

void CaptureSession::ShowRepairOutcome(const QString& text) {
  // The preview keeps the note on the status bar, as it keeps a recording's length.
  recordingEndText_ = text;
  PublishHookSnapshot();
  view_.SetStatusText(text);
}

void CaptureSession::ShowHookStatus(const QString& connectionText, const QString& statusText) {
  view_.SetConnectionText(connectionText);
  ShowStatus(statusText);
}

void CaptureSession::ShowStatus(const QString& text) {
  statusText_ = text;
  const QString warning = soundWatch_.Warning();
  view_.SetStatusText(warning.isEmpty() ? text : warning + QStringLiteral("    ") + text);
}

void CaptureSession::ShowSoundNote(const QString& note) { soundWatch_.ShowNote(note); }
