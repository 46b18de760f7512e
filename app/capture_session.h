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
#include "app/session_pictures.h"
#include "app/session_view.h"
#include "app/recording_journal.h"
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
  void RequestStillPicture();
  // Ends the session, and a recording with the sound put back, without touching a widget or
  // serving an event: for a process ending without its display.
  void FinishWithoutDisplay();
  // Whether a session is being started or stopped right now.
  bool Busy() const { return busy_; }

  // A control the hook reads has changed.
  void HookControlsChanged();
  // The user typed the next still picture's number.
  void PictureNumberTyped(const QString& number);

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
  void TaskEndedByItself(int session, const QString& reason);

 private:
  // Runs one of the session operations when the buttons show one of the `from` states: never
  // inside another, with every button off meanwhile; the buttons then show the state it returns.
  void RunOperation(std::initializer_list<SessionButtonState> from,
                    const std::function<SessionButtonState()>& operation);
  void EndAfterTaskEndedByItself(int session, const QString& reason);
  // False when no session was started (the reason has been shown).
  bool ConnectSession();
  void CloseSession();
  // The recording file's folder exists and no old file is in the way; false after telling why.
  bool PrepareOutputFile(const QString& fileName);
  int StartEncoderTask(const SessionSettings& session, bool recording);
  // Empty, or the text that tells why the picture watermark is left out.
  QString LoadSessionPictures(const SessionSettings& settings);
  void CheckH264Encoder();
  void PublishHookSnapshot();
  void ShowHookStatus(const QString& connectionText, const QString& statusText);
  void ShowMessage(const QString& text, const QString& title = QStringLiteral("提示"), bool topmost = false);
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
  UnfinishedRecordings unfinished_{journal_};
  // The length of the recording that just ended, which the status bar keeps showing during the
  // preview after it instead of the idle text; empty otherwise.
  QString recordingEndText_;
  SavedLevels savedSoundLevels_;  // what the recording's sound selection changed
  bool busy_ = false;
  // The end of a task reported while an operation ran (behind one of its messages), handled
  // once that operation is over.
  std::optional<std::pair<int, QString>> endReportedWhileBusy_;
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
