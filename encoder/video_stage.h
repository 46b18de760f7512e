#pragma once
// The picture path of a task: decoded frames scaled to the output size, shown to the hook as a
// bitmap, placed on a constant output rate (repeated or dropped against their timestamps) and
// encoded. While the output takes no packets the hook still sees every picture, but nothing is
// converted back or encoded.

#include "encoder/encoder_engine.h"
#include "encoder/encoder_thread.h"
#include "encoder/picture_converter.h"
#include "encoder/picture_pool.h"
#include "encoder/stream_encoder.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

struct VideoStageSettings {
  const AVCodec* codec = nullptr;
  int width = 0;
  int height = 0;
  AVRational frameRate{25, 1};
  AVPixelFormat sourceFormat = AV_PIX_FMT_NONE;
  std::optional<double> quality;  // -qscale
  std::optional<AVPixelFormat> pixelFormat;  // -pix_fmt; else the codec's nearest to the source
  int64_t durationLimitMicros = 0;  // 0: no limit
  // The hook; null when the output asked for none.
  const TEngineHook* hook = nullptr;
  std::mutex* hookMutex = nullptr;  // one hook call at a time per engine
  int hookBitsPerPixel = 24;
  int taskIndex = 0;
};

class VideoStage {
 public:
  VideoStage() = default;
  ~VideoStage();
  VideoStage(const VideoStage&) = delete;
  VideoStage& operator=(const VideoStage&) = delete;

  bool Open(const VideoStageSettings& settings, AVDictionary** codecOptions, OutputSink* sink,
            std::string* error);

  // Takes one decoded frame shown at `timeMicros` on the task's clock (AV_NOPTS_VALUE: right
  // after the previous one). Negative when the output cannot be written.
  int Consume(const AVFrame* frame, int64_t timeMicros);
  // The camera is away: its last picture fills the output's frames up to `untilMicros`, shown
  // to the hook as the camera's absence. Negative when the output cannot be written.
  int FillWhileCameraAway(int64_t untilMicros);
  // Drains the encoder.
  int Finish();

  // True once the output reached its -t duration.
  bool Complete() const;
  // The time covered by the frames written so far.
  int64_t EndMicros() const;

 private:
  // Writes the picture into `copies` output frames from the next one on.
  int Emit(const AVFrame* frame, int64_t copies);
  // Puts the picture, scaled and through the hook, into the encoder's frame (when `encoding`);
  // it fills `copies` output frames.
  bool PreparePicture(const AVFrame* source, int64_t copies, bool encoding);
  // Shows the picture to the hook; what the hook answered, or nothing when the picture could not
  // be converted for it.
  std::optional<THookInfo> RunHook(const AVFrame* source, int64_t copies);
  bool ToHookFrame(const AVFrame* source);
  // Whether the hook left its bitmap in our buffer, in its size and format.
  bool InOurBuffer(const QImage& bitmap) const;
  // The picture into the hook's bitmap there (as far as it lies in the kept area).
  void Refresh(const QRegion& area);
  // The hook's bitmap into the encoder's frame.
  bool CopyBack(const THookInfo& info);
  // How many of `copies` repeats of the next picture still fit in the -t duration.
  int64_t CopiesWithinDuration(int64_t copies) const;
  // Where output frame `frameNumber` starts on the task's clock.
  int64_t MicrosAt(int64_t frameNumber) const;

  VideoStageSettings settings_;
  StreamEncoder encoder_;
  EncoderThread encoderThread_{&encoder_};  // declared after the encoder: ends first
  PicturePool encoderPictures_;
  AVFrame* hookFrame_ = nullptr;     // the bitmap the hook draws on
  AVFrame* encoderFrame_ = nullptr;  // what goes to the encoder, a buffer of encoderPictures_
  // A planar 4:2:0 encoder's frame is filled first and the hook's bitmap converted from it, so
  // that only what the hook drew needs converting back.
  bool hookOverPlanar_ = false;
  // Pixels of the hook's bitmap not filled with the picture, as the hook covers them (only on
  // the way through the planar frame, which can fill them in again).
  QRegion kept_;
  PictureConverter toHook_;
  PictureConverter planarToHook_;
  PictureConverter toEncoder_;
  PictureConverter bitmapToEncoder_;
  bool hookStopped_ = false;
  AVFrame* lastPicture_ = nullptr;  // a reference to the last decoded picture
  bool cameraAway_ = false;         // the picture being emitted stands in for a lost camera
  int64_t nextFrame_ = 0;  // number of the next output frame
};
