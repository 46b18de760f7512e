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

// "video=<friendly name>" of the index-th video input device; empty when there is none.
QString GetVideoDeviceName(int index);

class CaptureSession : public QObject {
  Q_OBJECT

 public:
  explicit CaptureSession(SessionView& view);
  ~CaptureSession() override;

  // The five handlers. Each reports an error that ends it in a message box on the window.
  void Connect();
  void CloseDevice();
  void StartRecording();
  void StopRecording();
  void RequestStillPicture();
  // Ends the session, and a recording with the sound put back, without touching a widget or
  // serving an event: for a process ending without its display.
  void FinishWithoutDisplay();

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

 private:
  void ConnectSession();
  void CloseSession();
  // The recording file's folder exists and no old file is in the way; false after telling why.
  bool PrepareOutputFile(const QString& fileName);
  int StartEncoderTask(const SessionSettings& session, bool recording);
  void LoadSessionPictures(const SessionSettings& settings);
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
};
