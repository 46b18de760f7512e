#include "encoder/video_stage.h"

#include "encoder/ffmpeg_error.h"
#include "encoder/packed_areas.h"

extern "C" {
#include <libavutil/mathematics.h>
}

#include <QImage>

#include <cmath>

namespace {

AVPixelFormat HookPixelFormat(int bitsPerPixel) {
  // QImage::Format_RGB32 is 0xffRRGGBB in memory order B, G, R, A on little-endian machines.
  return bitsPerPixel == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
}

QImage::Format HookImageFormat(int bitsPerPixel) {
  return bitsPerPixel == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
}

}  // namespace

VideoStage::~VideoStage() {
  av_frame_free(&hookFrame_);
  av_frame_free(&encoderFrame_);
  av_frame_free(&lastPicture_);
}

bool VideoStage::Open(const VideoStageSettings& settings, AVDictionary** codecOptions,
                      OutputSink* sink, std::string* error) {
  settings_ = settings;
  const AVPixelFormat hookFormat = HookPixelFormat(settings.hookBitsPerPixel);
  const AVPixelFormat feeding = settings.hook ? hookFormat : settings.sourceFormat;
  const AVCodec* codec = settings.codec;
  AVPixelFormat encoderFormat = feeding;
  if (settings.pixelFormat)
    encoderFormat = *settings.pixelFormat;
  else if (codec->pix_fmts)
    encoderFormat = avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, feeding, 0, nullptr);
  const AVRational rate = av_inv_q(settings.frameRate);
  const bool opened = encoder_.Open(
      codec,
      [&](AVCodecContext* context) {
        context->width = settings.width;
        context->height = settings.height;
        context->pix_fmt = encoderFormat;
        context->time_base = rate;
        context->framerate = settings.frameRate;
        context->sample_aspect_ratio = AVRational{1, 1};
        // As many threads as libavcodec finds cores for (slices for mpeg4), as the ffmpeg
        // tool does; a -threads option still decides.
        context->thread_count = 0;
        if (settings.quality) {
          context->flags |= AV_CODEC_FLAG_QSCALE;
          context->global_quality = static_cast<int>(std::lround(FF_QP2LAMBDA * *settings.quality));
        }
      },
      codecOptions, sink, error);
  if (!opened) return false;
  encoderFrame_ = av_frame_alloc();
  lastPicture_ = av_frame_alloc();
  if (settings.hook) hookFrame_ = AllocatePicture(hookFormat, settings.width, settings.height);
  hookOverPlanar_ = settings.hook && CanConvertAreas(hookFormat, encoderFormat);
  if (!encoderFrame_ || !lastPicture_ || (settings.hook && !hookFrame_) ||
      !encoderPictures_.Open(encoderFormat, settings.width, settings.height)) {
    *error = "Out of memory for the output pictures";
    return false;
  }
  return true;
}

int VideoStage::Consume(const AVFrame* frame, int64_t timeMicros) {
  // Where the frame falls on the output's constant rate, as the ffmpeg tool does for a
  // constant-rate output: more than a frame late repeats it, more than a frame early drops it.
  int64_t copies = 1;
  if (timeMicros != AV_NOPTS_VALUE) {
    const double position = static_cast<double>(timeMicros) * settings_.frameRate.num /
                            (1e6 * settings_.frameRate.den);
    const double drift = position - static_cast<double>(nextFrame_);
    if (drift < -1.1)
      copies = 0;
    else if (drift > 1.1)
      copies = std::llround(drift) + 1;
  }
  av_frame_unref(lastPicture_);
  if (av_frame_ref(lastPicture_, frame) < 0) return AVERROR(ENOMEM);
  return Emit(frame, copies);
}

int VideoStage::FillWhileCameraAway(int64_t untilMicros) {
  if (!lastPicture_->buf[0]) return 0;  // nothing was seen yet
  const int64_t through = av_rescale_q_rnd(untilMicros, AVRational{1, 1000000}, av_inv_q(settings_.frameRate), AV_ROUND_UP);
  if (through <= nextFrame_) return 0;
  cameraAway_ = true;
  const int result = Emit(lastPicture_, through - nextFrame_);
  cameraAway_ = false;
  return result;
}

int VideoStage::Emit(const AVFrame* frame, int64_t copies) {
  copies = CopiesWithinDuration(copies);
  if (copies == 0) return 0;
  const bool encoding = encoder_.OutputTakesPackets();
  // The picture is prepared (and shown to the hook) once; its repeats are the same picture.
  // Running the hook again for each repeat would let a lagging worker fall further behind.
  if (!PreparePicture(frame, copies, encoding)) return AVERROR(EINVAL);
  encoderFrame_->pts = nextFrame_;
  // A fixed quantiser (-qscale) is taken from each picture, as the ffmpeg tool hands it on;
  // without it the encoder falls back to its finest quantiser whatever was asked.
  encoderFrame_->quality = encoder_.Context()->global_quality;
  nextFrame_ += copies;
  if (encoding) return encoderThread_.Submit(encoderFrame_, copies);
  av_frame_unref(encoderFrame_);
  return 0;
}

int64_t VideoStage::CopiesWithinDuration(int64_t copies) const {
  const int64_t limit = settings_.durationLimitMicros;
  if (limit <= 0) return copies;
  int64_t fitting = 0;
  while (fitting < copies && MicrosAt(nextFrame_ + fitting) < limit) ++fitting;
  return fitting;
}

bool VideoStage::PreparePicture(const AVFrame* source, int64_t copies, bool encoding) {
  // The encoder may still hold the previous picture: this one is written into a buffer of its own.
  if (!encoderPictures_.Fill(encoderFrame_)) return false;
  std::optional<THookInfo> hooked;
  if (settings_.hook && !hookStopped_) hooked = RunHook(source, copies);
  if (!encoding) return true;
  if (hooked && hooked->CopyBack) return CopyBack(*hooked);
  // The picture as it came, which the hook's way through the encoder's frame has put there.
  if (hooked && hookOverPlanar_) return true;
  return toEncoder_.Convert(source, encoderFrame_);
}

bool VideoStage::ToHookFrame(const AVFrame* source) {
  if (av_frame_make_writable(hookFrame_) < 0) return false;
  if (!hookOverPlanar_) return toHook_.Convert(source, hookFrame_);
  if (!toEncoder_.Convert(source, encoderFrame_)) return false;
  if (kept_.isEmpty()) return planarToHook_.Convert(encoderFrame_, hookFrame_);
  ConvertAreasToPacked(encoderFrame_, hookFrame_, QRegion(0, 0, hookFrame_->width, hookFrame_->height) - kept_);
  return true;
}

void VideoStage::Refresh(const QRegion& area) { ConvertAreasToPacked(encoderFrame_, hookFrame_, area & kept_); }

bool VideoStage::InOurBuffer(const QImage& bitmap) const {
  return bitmap.constBits() == hookFrame_->data[0] && bitmap.format() == HookImageFormat(settings_.hookBitsPerPixel) &&
         bitmap.size() == QSize(hookFrame_->width, hookFrame_->height);
}

std::optional<THookInfo> VideoStage::RunHook(const AVFrame* source, int64_t copies) {
  if (!ToHookFrame(source)) return std::nullopt;
  const int bits = settings_.hookBitsPerPixel;
  THookInfo info;
  info.Bitmap = QImage(hookFrame_->data[0], hookFrame_->width, hookFrame_->height,
                       hookFrame_->linesize[0], HookImageFormat(bits));
  info.TaskIndex = settings_.taskIndex;
  info.FrameNumber = nextFrame_;
  info.Frames = copies;
  info.PTSMillis = av_rescale_q(nextFrame_, av_inv_q(settings_.frameRate), AVRational{1, 1000});
  info.CameraAway = cameraAway_;
  if (!kept_.isEmpty()) {
    info.Kept = kept_;
    info.Refresh = [this](const QRegion& area) { Refresh(area); };
  }
  {
    std::lock_guard lock(*settings_.hookMutex);
    try {
      (*settings_.hook)(&info);
    } catch (...) {
      // A failing hook must not end the recording; the frame goes on as it is.
    }
  }
  if (info.StopHook) hookStopped_ = true;
  // A hook that no longer says what it covers (or failed on the way) may have left the kept
  // pixels as they were: the picture goes there before the bitmap is taken back.
  if (!info.Covers && !kept_.isEmpty()) Refresh(kept_);
  const QRect frame(0, 0, hookFrame_->width, hookFrame_->height);
  kept_ = hookOverPlanar_ && info.Covers && InOurBuffer(info.Bitmap) ? *info.Covers & frame : QRegion();
  return info;
}

bool VideoStage::CopyBack(const THookInfo& info) {
  // The hook may have drawn into our buffer, or replaced or detached the bitmap: encode what
  // the bitmap holds now, in the size and layout the output expects.
  QImage bitmap = info.Bitmap;
  const QImage::Format format = HookImageFormat(settings_.hookBitsPerPixel);
  const bool ourBuffer = InOurBuffer(bitmap);
  if (ourBuffer && hookOverPlanar_ && info.Drawn) {
    ConvertAreasToPlanar(hookFrame_, encoderFrame_, *info.Drawn);
    return true;
  }
  if (bitmap.isNull() || ourBuffer) return bitmapToEncoder_.Convert(hookFrame_, encoderFrame_);
  if (bitmap.format() != format) bitmap.convertTo(format);
  if (bitmap.width() != hookFrame_->width || bitmap.height() != hookFrame_->height)
    bitmap = bitmap.scaled(hookFrame_->width, hookFrame_->height);
  AVFrame view{};
  view.format = hookFrame_->format;
  view.width = bitmap.width();
  view.height = bitmap.height();
  view.data[0] = const_cast<uint8_t*>(bitmap.constBits());
  view.linesize[0] = static_cast<int>(bitmap.bytesPerLine());
  return bitmapToEncoder_.Convert(&view, encoderFrame_);
}

int VideoStage::Finish() { return encoderThread_.Finish(); }

bool VideoStage::Complete() const {
  return settings_.durationLimitMicros > 0 && EndMicros() >= settings_.durationLimitMicros;
}

int64_t VideoStage::EndMicros() const { return MicrosAt(nextFrame_); }

int64_t VideoStage::MicrosAt(int64_t frameNumber) const {
  return av_rescale_q(frameNumber, av_inv_q(settings_.frameRate), AVRational{1, 1000000});
}
