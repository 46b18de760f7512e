#pragma once
// The per-frame hook of every capture session. It runs on the encoder's worker thread, once per
// output frame: counts the frame, reports the session's status, draws the photo frame and the
// two watermarks into the frame (what it draws goes into the output), hands a copy to the
// window's preview and saves a still picture when one was asked for. It reads the window's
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
#include <mutex>

// The state the window shares with the hook. The photo-frame and watermark pictures are guarded
// by the one mutex: the choosers hold it while they replace a picture, the hook while it draws
// with them. The flags, the count and the ticks are atomics the window's thread also writes.
struct FrameHookShared {
  std::mutex* BitmapMutex = nullptr;
  QImage* FrameBitmap = nullptr;
  QImage* WatermarkBitmap = nullptr;
  std::atomic<bool>* Recording = nullptr;
  std::atomic<bool>* SnapshotRequested = nullptr;
  std::atomic<int32_t>* FrameCount = nullptr;
  std::atomic<uint32_t>* ConnectTick = nullptr;
  std::atomic<uint32_t>* RecordStartTick = nullptr;
};

class FrameHook {
 public:
  // allowScreenSaver switches the screen saver (false keeps the display awake); tests count.
  FrameHook(FrameHookShared shared, const HookSnapshotHolder& snapshots, StillPictureNumber& pictureNumber,
            HookWindowMailbox& window, std::function<void(bool)> allowScreenSaver = &AllowScreenSaver);

  // Worker thread. Never throws: a failing step ends the work on this frame, which goes on to
  // the output with what was drawn so far.
  void ProcessFrame(THookInfo& info) noexcept;

 private:
  void ReportStatus(const HookSnapshot& snapshot, int32_t frameCount);
  void DrawOverlays(QImage& frame, const HookSnapshot& snapshot);
  void SaveStillPicture(const QImage& frame, const HookSnapshot& snapshot);
  QImage PreviewCopy(const QImage& frame);

  FrameHookShared shared_;
  const HookSnapshotHolder& snapshots_;
  StillPictureNumber& pictureNumber_;
  HookWindowMailbox& window_;
  std::function<void(bool)> allowScreenSaver_;
  // Preview pictures are copied into buffers that neither the window nor the mailbox holds any
  // more, so a session does not allocate and fault in a new frame-sized buffer for every frame.
  std::array<QImage, 3> previewBuffers_;
};
