#include "app/frame_hook.h"

#include "app/capture_session_clock.h"
#include "util/file_helpers.h"
#include "util/overlay.h"
#include "util/pictures.h"

#include <algorithm>

namespace {
constexpr int White = 0xFFFFFF;
constexpr int FullOpacity = 100;
constexpr int JpegQuality = 80;
}  // namespace

FrameHook::FrameHook(FrameHookShared shared, const HookSnapshotHolder& snapshots, StillPictureNumber& pictureNumber,
                     HookWindowMailbox& window, std::function<void(bool)> allowScreenSaver)
    : shared_(shared),
      snapshots_(snapshots),
      pictureNumber_(pictureNumber),
      window_(window),
      allowScreenSaver_(std::move(allowScreenSaver)) {}

void FrameHook::ProcessFrame(THookInfo& info) noexcept {
  try {
    const int32_t frameCount = shared_.FrameCount->fetch_add(1) + 1;
    allowScreenSaver_(false);
    const std::shared_ptr<const HookSnapshot> snapshot = snapshots_.Current();
    ReportStatus(*snapshot, frameCount);
    DrawOverlays(info.Bitmap, *snapshot);
    window_.PostPreview(PreviewCopy(info.Bitmap));
    if (shared_.SnapshotRequested->exchange(false)) SaveStillPicture(info.Bitmap, *snapshot);
  } catch (...) {
    // The frame goes on to the output as it is; nothing is reported.
  }
}

void FrameHook::ReportStatus(const HookSnapshot& snapshot, int32_t frameCount) {
  const uint32_t now = MillisecondTick();
  const QString count = QStringLiteral(" 图片个数:") + QString::number(frameCount);
  if (shared_.Recording->load()) {
    const QString elapsed = FormatElapsedTime(ElapsedSeconds(now, shared_.RecordStartTick->load()));
    window_.PostStatus(QString(), QStringLiteral("正在录像,已录制:") + elapsed + count);
  } else {
    const QString elapsed = FormatElapsedTime(ElapsedSeconds(now, shared_.ConnectTick->load()));
    window_.PostStatus(QStringLiteral("已连接:") + elapsed + count, snapshot.PreviewStatusText);
  }
}

void FrameHook::DrawOverlays(QImage& frame, const HookSnapshot& snapshot) {
  {
    std::lock_guard lock(*shared_.BitmapMutex);
    QImage& photoFrame = *shared_.FrameBitmap;
    if (photoFrame.size() != frame.size()) StretchBitmap(photoFrame, frame.width(), frame.height());
    if (snapshot.UsePhotoFrame) DrawOverlayBitmap(frame, photoFrame, OverlayPositionRandom, 0, White, FullOpacity, 0, 0);
    if (snapshot.PictureWatermark && CheckFileExists(snapshot.WatermarkFile, true)) {
      DrawOverlayBitmap(frame, *shared_.WatermarkBitmap, snapshot.WatermarkPosition, 0, White, FullOpacity, 0, 0);
    }
  }
  if (snapshot.TextWatermark && !snapshot.WatermarkText.trimmed().isEmpty()) {
    DrawTextWatermark(frame, snapshot.WatermarkFont, snapshot.WatermarkTextColor, snapshot.WatermarkText, 0, 0, snapshot.TextPosition);
  }
}

QImage FrameHook::PreviewCopy(const QImage& frame) {
  // The copy is written in the format the window paints as it is.
  const auto reusable = std::find_if(previewBuffers_.begin(), previewBuffers_.end(), [&](const QImage& buffer) {
    return buffer.isDetached() && buffer.size() == frame.size();
  });
  QImage* buffer = nullptr;
  if (reusable != previewBuffers_.end()) {
    buffer = &*reusable;
    // Whoever held the buffer last has let go of it; see their reads before writing.
    std::atomic_thread_fence(std::memory_order_acquire);
  } else {
    // All buffers are still held (or the frame changed its size): replace the oldest.
    std::rotate(previewBuffers_.begin(), previewBuffers_.begin() + 1, previewBuffers_.end());
    buffer = &previewBuffers_.back();
    *buffer = QImage(frame.size(), QImage::Format_RGB32);
  }
  CopyPixelsAsRgb32(frame, *buffer);
  return *buffer;
}

void FrameHook::SaveStillPicture(const QImage& frame, const HookSnapshot& snapshot) {
  const QString number = pictureNumber_.TakeForPicture();
  window_.PostPictureNumber(number);
  const QString fileName = StillPictureFileName(snapshot.StillFolder, number, snapshot.StillType);
  CheckFolderExists(GetFileFolder(fileName), true);
  const QString extension = GetFileExt(fileName, true);
  if (extension == QLatin1String(".bmp")) {
    if (!frame.save(fileName, "BMP")) return;
  } else if (extension == QLatin1String(".jpg")) {
    SaveBitmapAsJpeg(frame, fileName, JpegQuality);
  }
  if (pictureNumber_.AdvancePast(number)) window_.PostPictureNumber(pictureNumber_.Text());
}
