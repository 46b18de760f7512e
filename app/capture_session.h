#pragma once
// The capture session behind the main window's five session buttons: connect ("连接设备"),
// close the device ("关闭设备"), start and stop recording ("开始录像", "停止录像") and the still
// picture request ("捕作图片"). It builds each session's inputs and output from the settings the
// view reads from its controls, drives the encoder on the window's thread, keeps the buttons in
// step and feeds the frame hook, which runs on the encoder's worker thread. The hook's pictures,
// flags and counters belong to the session.

#include "app/frame_hook.h"
#include "app/frame_hook_still.h"
#include "app/frame_hook_window.h"
#include "app/hook_snapshot.h"
#include "app/session_messages.h"
#include "app/session_pictures.h"
#include "app/session_view.h"
#include "app/recording_disk_guard.h"
#include "app/recording_journal.h"
#include "app/recording_sound_watch.h"
#include "app/unfinished_recordings.h"
#include "audio/saved_levels.h"
#include "encoder/ffencoder.h"
#include "encoder/frame_output_adapter.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <optional>
#include <utility>

// "video=<friendly name>" of the index-th video input device; empty when there is none.
QString GetVideoDeviceName(int index);

// A task's end nobody asked for, as it reaches the window's thread.
struct TaskEndReport {
  int session = 0;  // the session it was counted in
  int lostInput = -1;
  int writeErrno = 0;
};

class CaptureSession : public QObject {
  Q_OBJECT

 public:
  explicit CaptureSession(SessionView& view);
  ~CaptureSession() override;

  // The five handlers. Each reports an error that ends it in a message box on the window. The
  // first four act only in the state whose button they belong to; while one runs, the buttons are
  // disabled and a further call returns at once.
  void Connect();
  void CloseDevice();
  void StartRecording();
  void StopRecording();
  // Stops the recording as "停止录像" does, before its disk or its container is full, and says
  // why.
  void StopRecordingBeforeItsFileIsFull(const QString& why);
  void RequestStillPicture();
  // Ends the session, and a recording with the sound put back, without touching a widget or
  // serving an event: for a process ending without its display.
  void FinishWithoutDisplay();
  // Whether a session is being started or stopped right now.
  bool Busy() const { return busy_; }

  // A note about the sound input (a kept microphone that is gone) before the status text.
  void ShowSoundNote(const QString& note);

  // A control the hook reads has changed.
  void HookControlsChanged();
  // The user typed the next still picture's number; false (and the number stays) when the text
  // is not a number.
  bool PictureNumberTyped(const QString& number);
  // The number the next still picture gets, or the first free one after it.
  QString PictureNumber() const;

  // The pictures change through these, so that the hook gets them at once. Each raises for a
  // picture that cannot be decoded and then changes nothing.
  void SetBuiltInPhotoFrame(QImage picture);
  void ChoosePhotoFrame(const QString& file);
  void LoadWatermark(const QString& file);
  void ClearPictures();

  const SessionPictures& Pictures() const { return pictures_; }
  const FrameHookState& HookState() const { return hookState_; }
  TFFEncoder& Encoder() { return encoder_; }

 signals:
  // Emitted on the worker thread when the session's task ended without being asked to; queued
  // to the window's thread.
  void TaskEndedByItself(const TaskEndReport& report);

 private:
  // Runs one of the session operations when the buttons show one of the `from` states: never
  // inside another, with every button off meanwhile; the buttons then show the state it returns.
  void RunOperation(std::initializer_list<SessionButtonState> from,
                    const std::function<SessionButtonState()>& operation);
  void EndAfterTaskEndedByItself(const TaskEndReport& report);
  // A recording session into `recordingFile`, or a preview when it is empty. False when no
  // session was started (the reason has been shown).
  bool ConnectSession(const QString& recordingFile = QString());
  void CloseSession();
  // The file a recording goes to: the path typed, numbered past any file already there, its folder
  // made. Nothing after telling the user why the path cannot take a recording.
  std::optional<QString> ChooseRecordingFile(const SessionSettings& settings);
  // Reads what the recording holds (before its devices close) and, after the stop, tells it;
  // a recording with neither picture nor sound is removed.
  RecordedContents SeenContents() const;
  QString FinishRecordingFile(uint32_t seconds, const RecordedContents& contents);
  // The camera's absences in the recording so far, in the user's words; empty when none.
  QString CameraGapsSoFar() const;
  int StartEncoderTask(const SessionSettings& session, const QString& recordingFile);
  // Empty, or the text that tells why the picture watermark is left out.
  QString LoadSessionPictures(const SessionSettings& settings);
  void CheckH264Encoder();
  void PublishHookSnapshot();
  // What the status bar shows while previewing: a recording's length or a repair's outcome, else
  // the camera's mode, else the idle text.
  QString PreviewStatusText() const;
  void ShowHookStatus(const QString& connectionText, const QString& statusText);
  // The status text, after the sound warning when there is one.
  void ShowStatus(const QString& text);
  void ShowMessage(const QString& text, const QString& title = QStringLiteral("提示"), bool topmost = false);
  // Shows the user's words for a failed engine call; the engine's own text goes to the log.
  void ShowEngineFailure(const QString& text);
  void ShowRepairOutcome(const QString& text);
  void ReportErrors(const std::function<void()>& handler);

  SessionView& view_;
  TFFEncoder encoder_;
  TFrameOutputAdapter foa_;
  SessionPictures pictures_;
  FrameHookState hookState_;
  HookSnapshotHolder snapshots_;
  StillPictureNumber pictureNumber_;
  HookWindowMailbox mailbox_;
  FrameHook hook_;
  // The recordings being written, and those an earlier run left unfinished.
  RecordingJournal journal_;
  // The free space of the running recording's disk.
  RecordingDiskGuard diskGuard_;
  UnfinishedRecordings unfinished_{journal_};
  // The length of the recording that just ended, which the status bar keeps showing during the
  // preview after it instead of the idle text; empty otherwise.
  QString recordingEndText_;
  // "摄像头: " and the mode the session's camera runs in; empty between sessions.
  QString cameraModeText_;
  SavedLevels savedSoundLevels_;  // what the recording's sound selection changed
  bool busy_ = false;
  // The end of a task reported while an operation ran (behind one of its messages), handled
  // once that operation is over.
  std::optional<TaskEndReport> endReportedWhileBusy_;
  SessionDeviceNames devices_;  // of the session last set up, for its messages
  bool sessionRecordsSound_ = false;  // the session last set up has a sound input
  RecordingSoundWatch soundWatch_{[this] { ShowStatus(statusText_); }};
  QString statusText_;  // the status bar's text without the sound warning
  SessionButtonState buttons_ = SessionButtonState::Idle;
  QString recordingFile_;  // the file of the running recording session
  // Whether a recording session actually started; a failed start has no length to report.
  bool recordingStarted_ = false;
  // Counts the sessions; a task's end is reported for the session it was counted in, so a
  // report that arrives after that session was replaced is dropped.
  std::atomic<int> sessionNumber_{0};
  // The watermark file that did not decode, reported once until another is chosen.
  QString reportedWatermark_;
  bool h264Missing_ = false;  // the loaded libraries offer no libx264
};
