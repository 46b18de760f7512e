#pragma once
// The capture session behind the main window's five session buttons: connect ("连接设备"),
// close the device ("关闭设备"), start and stop recording ("开始录像", "停止录像") and the still
// picture request ("捕作图片"). It builds each session's inputs and output from the window's
// controls, drives the encoder on the window's thread, keeps the buttons in step and feeds the
// frame hook, which runs on the encoder's worker thread.

#include "app/frame_hook.h"
#include "app/frame_hook_still.h"
#include "app/frame_hook_window.h"
#include "app/hook_snapshot.h"
#include "audio/saved_levels.h"
#include "devices/frame_output_adapter.h"
#include "encoder/ffencoder.h"

#include <QObject>
#include <QString>

class TF_main;

// "video=<friendly name>" of the index-th video input device; empty when there is none.
QString GetVideoDeviceName(int index);

class CaptureSession : public QObject {
  Q_OBJECT

 public:
  explicit CaptureSession(TF_main& window);
  ~CaptureSession() override;

  // The five handlers. Each reports an error that ends it in a message box on the window.
  void Connect();
  void CloseDevice();
  void StartRecording();
  void StopRecording();
  void RequestStillPicture();

  TFFEncoder& Encoder() { return encoder_; }

 private:
  void ConnectSession();
  void CloseSession();
  // The recording file's folder exists and no old file is in the way; false after telling why.
  bool PrepareOutputFile(const QString& fileName);
  void SelectSoundSource();
  int StartEncoderTask(const QString& outputFileName);
  void LoadSessionPictures();
  void PublishHookSnapshot();
  void ShowHookStatus(const QString& connectionText, const QString& statusText);
  void ReportErrors(const std::function<void()>& handler);

  TF_main& window_;
  TFFEncoder encoder_;
  TFrameOutputAdapter foa_;
  HookSnapshotHolder snapshots_;
  StillPictureNumber pictureNumber_;
  HookWindowMailbox mailbox_;
  FrameHook hook_;
  // The length of the recording that just ended, which the status bar keeps showing during the
  // preview after it instead of the idle text; empty otherwise.
  QString recordingEndText_;
  SavedLevels savedSoundLevels_;  // what the recording's sound selection changed
};
