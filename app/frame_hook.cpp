#include "app/frame_hook.h"

#include "app/camera_away_card.h"
#include "app/capture_session_clock.h"
#include "util/bitmap_file.h"
#include "util/file_helpers.h"
#include "util/overlay.h"
#include "util/pictures.h"

#include <QFileInfo>

#include <algorithm>

namespace {
constexpr int White = 0xFFFFFF;
constexpr int FullOpacity = 100;
constexpr int JpegQuality = 80;
constexpr int HighJpegQuality = 95;  // "高画质"
constexpr uint32_t CameraBackShownMillis = 5000;
}  // namespace

FrameHook::FrameHook(FrameHookState& state, const HookSnapshotHolder& snapshots, StillPictureNumber& pictureNumber,
                     HookWindowMailbox& window, std::function<void(bool)> allowScreenSaver)
    : state_(state),
      snapshots_(snapshots),
      pictureNumber_(pictureNumber),
      window_(window),
      allowScreenSaver_(std::move(allowScreenSaver)) {}

void FrameHook::ProcessFrame(THookInfo& info) noexcept {
  try {
    // A picture repeated to keep the output's rate counts once for every frame it fills, so the
    // count is the number of frames in the output.
    const auto frames = static_cast<int32_t>(info.Frames);
    const int32_t frameCount = state_.FrameCount.fetch_add(frames) + frames;
    ++state_.PictureCount;
    allowScreenSaver_(false);
    const std::shared_ptr<const HookSnapshot> snapshot = snapshots_.Current();
    NoteCameraPresence(info);
    ReportStatus(*snapshot, frameCount);
    // An opaque photo frame (the frame's size, so drawn at 0, 0) sets its pixels whatever the
    // picture, so the engine need not fill them in on the next frame. What it kept but this
    // frame will not cover gets the picture back first.
    const QRegion cover = snapshot->UsePhotoFrame ? OverlayCover(info.Bitmap.size(),
                                                                 PhotoFrameSized(snapshot->PhotoFrame, info.Bitmap.size()),
                                                                 QPoint(0, 0), White)
                                                  : QRegion();
    const QRegion uncovered = info.Kept - cover;
    if (!uncovered.isEmpty() && info.Refresh) info.Refresh(uncovered);
    bool pictureBlended = false;
    info.Drawn = DrawOverlays(info.Bitmap, *snapshot, &pictureBlended);
    // Over everything, so that no photo frame or watermark hides the words.
    if (info.CameraAway) {
      DrawCameraAwayCard(info.Bitmap);
      info.Drawn = QRegion(info.Bitmap.rect());
    }
    info.Covers = cover;
    window_.PostPreview(PreviewCopy(info.Bitmap, *snapshot));
    if (state_.SnapshotRequested.exchange(false)) SaveStillPicture(info.Bitmap, pictureBlended, *snapshot);
  } catch (...) {
    // The frame goes on to the output as it is; nothing is reported.
  }
}

void FrameHook::NoteCameraPresence(const THookInfo& info) {
  if (info.CameraAway == state_.CameraAway.load()) return;
  if (info.CameraAway) {
    awaySinceMillis_ = info.PTSMillis;
    state_.CameraAwayTick = MillisecondTick();
    ++state_.CameraGaps;
    state_.CameraAway = true;
    return;
  }
  state_.CameraGapMillis += info.PTSMillis - awaySinceMillis_;
  state_.CameraAway = false;
  cameraBackTick_ = MillisecondTick();
  window_.PostCameraGap(awaySinceMillis_, info.PTSMillis);
}

void FrameHook::ReportStatus(const HookSnapshot& snapshot, int32_t frameCount) {
  const uint32_t now = MillisecondTick();
  if (state_.CameraAway.load()) {
    const QString since = FormatElapsedTime(ElapsedSeconds(now, state_.CameraAwayTick.load()));
    const QString away = QStringLiteral("摄像头已断开，正在等待重新连接… ") + since;
    if (state_.Recording.load())
      window_.PostStatus(QString(), away);
    else
      window_.PostStatus(away, snapshot.PreviewStatusText);
    return;
  }
  const bool justBack = cameraBackTick_ != 0 && now - cameraBackTick_ < CameraBackShownMillis;
  const QString count = (justBack ? QStringLiteral(" 摄像头已恢复") : QString()) + QStringLiteral(" 图片个数:") +
                        QString::number(frameCount);
  if (state_.Recording.load()) {
    const QString elapsed = FormatElapsedTime(ElapsedSeconds(now, state_.RecordStartTick.load()));
    const int32_t diskMinutes = state_.DiskMinutesLeft.load();
    const QString disk =
        diskMinutes >= 0 ? QStringLiteral("磁盘空间不足，约剩 %1 分钟 ").arg(diskMinutes) : QString();
    window_.PostStatus(QString(), disk + QStringLiteral("正在录像,已录制:") + elapsed + count);
  } else {
    const QString elapsed = FormatElapsedTime(ElapsedSeconds(now, state_.ConnectTick.load()));
    window_.PostStatus(QStringLiteral("已连接:") + elapsed + count, snapshot.PreviewStatusText);
  }
}

QRegion FrameHook::DrawOverlays(QImage& frame, const HookSnapshot& snapshot, bool* pictureBlended) {
  QRegion drawn;
  if (snapshot.UsePhotoFrame) {
    drawn += DrawOverlayBitmap(frame, PhotoFrameSized(snapshot.PhotoFrame, frame.size()), OverlayPositionRandom, 0,
                               White, FullOpacity, 0, 0);
    *pictureBlended = true;
  }
  if (snapshot.PictureWatermark && CheckFileExists(snapshot.WatermarkFile, true)) {
    drawn += DrawOverlayBitmap(frame, snapshot.WatermarkPicture, snapshot.WatermarkPosition, 0, White, FullOpacity,
                               0, 0);
    *pictureBlended = true;
  }
  if (snapshot.TextWatermark && !snapshot.WatermarkText.trimmed().isEmpty()) {
    drawn += DrawTextWatermark(frame, snapshot.WatermarkFont, snapshot.WatermarkTextColor, snapshot.WatermarkText, 0,
                               0, snapshot.TextPosition);
  }
  return drawn;
}

// The session publishes its photo frame at the session's frame size; a frame of another size
// gets a scaled copy of the hook's own, made once.
const QImage& FrameHook::PhotoFrameSized(const QImage& photoFrame, QSize size) {
  if (photoFrame.size() == size) return photoFrame;
  if (sizedFrom_ != photoFrame.cacheKey() || sizedPhotoFrame_.size() != size) {
    sizedPhotoFrame_ = photoFrame;
    StretchBitmap(sizedPhotoFrame_, size.width(), size.height());
    sizedFrom_ = photoFrame.cacheKey();
  }
  return sizedPhotoFrame_;
}

QImage FrameHook::PreviewCopy(const QImage& frame, const HookSnapshot& snapshot) {
  // The copy is written in the format the window paints as it is, and only where the window
  // shows it: a large frame in a small window is mostly scrolled out of sight.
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
    buffer->fill(Qt::black);  // what a part not yet shown holds, instead of stale memory
  }
  const bool partKnown = frame.size() == snapshot.PreviewSize;
  CopyPixelsAsRgb32(frame, *buffer, partKnown ? snapshot.PreviewShownPart : frame.rect());
  return *buffer;
}

void FrameHook::SaveStillPicture(const QImage& frame, bool pictureBlended, const HookSnapshot& snapshot) {
  const auto fileFor = [&](const QString& number) {
    return StillPictureFileName(snapshot.StillFolder, number, snapshot.StillType);
  };
  const QString number =
      pictureNumber_.TakeForPicture([&](const QString& candidate) { return QFileInfo::exists(fileFor(candidate)); });
  window_.PostPictureNumber(number);
  const QString fileName = fileFor(number);
  CheckFolderExists(GetFileFolder(fileName), true);
  const QString extension = GetFileExt(fileName, true);
  // Both writers write beside the target and rename over it, so a failed write (a full disk)
  // leaves no empty or partial picture.
  try {
    if (extension == QLatin1String(".bmp")) {
      // A bitmap file has the frame's own bits per pixel; blending a picture in works on 24 bits
      // a pixel and leaves the frame with 24, whatever it came with.
      SaveBitmapFile(pictureBlended ? frame.convertToFormat(QImage::Format_BGR888) : frame, fileName);
    } else if (extension == QLatin1String(".jpg")) {
      SaveBitmapAsJpeg(frame, fileName, snapshot.HighQuality ? HighJpegQuality : JpegQuality);
    }
  } catch (const std::exception&) {
    // The number stays, for the next picture.
    window_.PostStillPictureFailure(QStringLiteral("图片保存失败\r\n") + fileName);
    return;
  }
  if (pictureNumber_.AdvancePast(number)) window_.PostPictureNumber(pictureNumber_.Text());
}
