#pragma once
// The per-frame hook of every capture session. It runs on the encoder's worker thread, once per
// picture on its way to the output: counts the output frames the picture fills (a picture
// repeated to keep the frame rate fills several), reports the session's status, draws the photo
// frame and the two watermarks into the frame (what it draws goes into the output), hands a copy
// to the window's preview and saves a still picture when one was asked for. It reads the window's
// controls only through the published snapshot and reaches the window only through the mailbox.

#include "app/frame_hook_still.h"
#include "app/frame_hook_window.h"
#include "app/hook_snapshot.h"
#include "encoder/ffencoder.h"
#include "util/file_helpers.h"

#include <QImage>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

// The session's flags, count and ticks that the hook shares with the window's thread, which
// also writes them.
struct FrameHookState {
  std::atomic<bool> Recording{false};
  std::atomic<bool> SnapshotRequested{false};
  std::atomic<int32_t> FrameCount{0};
  // Pictures the hook was shown: a picture repeated to keep the rate counts once, so a worker
  // that falls behind shows as fewer pictures than frames.
  std::atomic<int32_t> PictureCount{0};
  std::atomic<uint32_t> ConnectTick{0};
  std::atomic<uint32_t> RecordStartTick{0};
  // The camera's absences since the session (or its recording) began, as the frames showed
  // them: how many, and the milliseconds of those that ended.
  std::atomic<bool> CameraAway{false};
  std::atomic<int32_t> CameraGaps{0};
  std::atomic<int64_t> CameraGapMillis{0};
  std::atomic<uint32_t> CameraAwayTick{0};  // when the present absence began
  // The minutes the recording's disk lasts when they are few; -1 while there is room.
  std::atomic<int32_t> DiskMinutesLeft{-1};
};

class FrameHook {
 public:
  // allowScreenSaver switches the screen saver (false keeps the display awake); tests count.
  FrameHook(FrameHookState& state, const HookSnapshotHolder& snapshots, StillPictureNumber& pictureNumber,
            HookWindowMailbox& window, std::function<void(bool)> allowScreenSaver = &AllowScreenSaver);

  // Worker thread. Never throws: a failing step ends the work on this frame, which goes on to
  // the output with what was drawn so far.
  void ProcessFrame(THookInfo& info) noexcept;

 private:
  void ReportStatus(const HookSnapshot& snapshot, int32_t frameCount);
  // Follows the camera going and coming back through the frames that show it.
  void NoteCameraPresence(const THookInfo& info);
  // Where the overlays were drawn; `pictureBlended` tells whether a picture (photo frame or
  // watermark) was blended into the frame.
  QRegion DrawOverlays(QImage& frame, const HookSnapshot& snapshot, bool* pictureBlended);
  void SaveStillPicture(const QImage& frame, bool pictureBlended, const HookSnapshot& snapshot);
  QImage PreviewCopy(const QImage& frame, const HookSnapshot& snapshot);
  const QImage& PhotoFrameSized(const QImage& photoFrame, QSize size);

  FrameHookState& state_;
  const HookSnapshotHolder& snapshots_;
  StillPictureNumber& pictureNumber_;
  HookWindowMailbox& window_;
  std::function<void(bool)> allowScreenSaver_;
  // Preview pictures are copied into buffers that neither the window nor the mailbox holds any
  // more, so a session does not allocate and fault in a new frame-sized buffer for every frame.
  std::array<QImage, 3> previewBuffers_;
  // The published photo frame scaled to a frame of another size, kept while both stay the same.
  QImage sizedPhotoFrame_;
  qint64 sizedFrom_ = 0;
  int64_t awaySinceMillis_ = 0;  // where the present absence began in the output
  uint32_t cameraBackTick_ = 0;  // when the camera last came back; 0: not in this session
};
