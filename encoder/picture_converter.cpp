#include "encoder/picture_converter.h"

#include "encoder/picture_pool.h"

extern "C" {
#include <libavutil/imgutils.h>
}

#include <libyuv.h>

#include <algorithm>
#include <optional>
#include <vector>

// Not in the anonymous namespace: PictureConverter::Path, which has linkage, holds two.
struct PictureShape {
  AVPixelFormat format = AV_PIX_FMT_NONE;
  int width = 0;
  int height = 0;
  bool operator==(const PictureShape&) const = default;
};

namespace {

constexpr AVPixelFormat Planar = AV_PIX_FMT_YUV420P;

PictureShape ShapeOf(const AVFrame* frame) {
  return {static_cast<AVPixelFormat>(frame->format), frame->width, frame->height};
}


SwsContext* Swscale(PictureShape from, PictureShape to) {
  return sws_getContext(from.width, from.height, from.format, to.width, to.height, to.format, SWS_BICUBIC,
                        nullptr, nullptr, nullptr);
}

void RunSwscale(SwsContext* context, const AVFrame* source, AVFrame* target) {
  sws_scale(context, source->data, source->linesize, 0, source->height, target->data, target->linesize);
}

// The full-range YUV of JPEG (what an MJPEG camera gives) in the studio range the encoders and
// the conversions to BGR take: y' = 16 + y * 219/255 and c' = 128 + (c - 128) * 224/255, each a
// blend with a constant row in libyuv's interpolation (SIMD code, where swscale's conversion of
// the range runs through its general scaler). In 256ths: y * 220 + 114 * 36, c * 225 + 128 * 31.
struct RangeBlend {
  uint8_t constant;
  int weight;
};
constexpr RangeBlend LumaToStudio{114, 36};
constexpr RangeBlend ChromaToStudio{128, 31};

}  // namespace

// The constant rows of both blends, as wide as a picture's rows. Not in the anonymous namespace:
// PictureConverter::SameSize, which has linkage, holds them.
struct RangeRows {
  std::vector<uint8_t> luma, chroma;
  explicit RangeRows(int width)
      : luma(static_cast<size_t>(width), LumaToStudio.constant), chroma(static_cast<size_t>(width), ChromaToStudio.constant) {}
};

namespace {

void BlendPlane(const uint8_t* source, int sourceStride, uint8_t* target, int targetStride, int width, int height,
                RangeBlend blend, const std::vector<uint8_t>& constantRow) {
  // A stride of 0 gives every row the same constant row.
  libyuv::InterpolatePlane(source, sourceStride, constantRow.data(), 0, target, targetStride, width, height,
                           blend.weight);
}

// Full-range 4:2:2 or 4:2:0 into studio-range 4:2:0 of the same size: the luma blended, each
// pair of 4:2:2 chroma rows averaged into one and then blended in place.
void FullRangeToPlanar(const AVFrame* s, AVFrame* t, bool chromaRowPairs, const RangeRows& rows) {
  const int w = s->width, h = s->height, chromaWidth = (w + 1) / 2, chromaHeight = (h + 1) / 2;
  BlendPlane(s->data[0], s->linesize[0], t->data[0], t->linesize[0], w, h, LumaToStudio, rows.luma);
  for (int plane = 1; plane < 3; ++plane) {
    const uint8_t* chroma = s->data[plane];
    int stride = s->linesize[plane];
    if (chromaRowPairs) {
      libyuv::InterpolatePlane(chroma, 2 * stride, chroma + stride, 2 * stride, t->data[plane], t->linesize[plane],
                               chromaWidth, h / 2, 128);
      if (h % 2) std::copy_n(chroma + (h - 1) * stride, chromaWidth, t->data[plane] + (h / 2) * t->linesize[plane]);
      chroma = t->data[plane];
      stride = t->linesize[plane];
    }
    BlendPlane(chroma, stride, t->data[plane], t->linesize[plane], chromaWidth, chromaHeight, ChromaToStudio,
               rows.chroma);
  }
}

}  // namespace

// A change of format at one size. libyuv's names count bytes from the low end of a
// little-endian word: its RGB24 is FFmpeg's BGR24 and its ARGB is FFmpeg's BGRA.
class PictureConverter::SameSize {
 public:
  SameSize(AVPixelFormat from, AVPixelFormat to, int width, int height) {
    if (from == to)
      kind_ = Kind::Copy;
    else if (from == AV_PIX_FMT_BGR24 && to == Planar)
      kind_ = Kind::BgrToPlanar;
    else if (from == AV_PIX_FMT_BGRA && to == Planar)
      kind_ = Kind::BgraToPlanar;
    else if (from == Planar && to == AV_PIX_FMT_BGR24)
      kind_ = Kind::PlanarToBgr;
    else if (from == Planar && to == AV_PIX_FMT_BGRA)
      kind_ = Kind::PlanarToBgra;
    else if ((from == AV_PIX_FMT_YUVJ422P || from == AV_PIX_FMT_YUVJ420P) && to == Planar) {
      kind_ = from == AV_PIX_FMT_YUVJ422P ? Kind::FullRange422ToPlanar : Kind::FullRange420ToPlanar;
      rangeRows_.emplace(width);
    }
    else
      swscale_ = Swscale({from, width, height}, {to, width, height});
  }
  ~SameSize() { sws_freeContext(swscale_); }
  SameSize(const SameSize&) = delete;
  SameSize& operator=(const SameSize&) = delete;

  bool Valid() const { return kind_ != Kind::Swscale || swscale_; }

  void Run(const AVFrame* s, AVFrame* t) const {
    const int w = s->width, h = s->height;
    switch (kind_) {
      case Kind::Copy:
        av_image_copy(t->data, t->linesize, const_cast<const uint8_t**>(s->data), s->linesize,
                      static_cast<AVPixelFormat>(s->format), w, h);
        return;
      case Kind::BgrToPlanar:
        libyuv::RGB24ToI420(s->data[0], s->linesize[0], t->data[0], t->linesize[0], t->data[1], t->linesize[1],
                            t->data[2], t->linesize[2], w, h);
        return;
      case Kind::BgraToPlanar:
        libyuv::ARGBToI420(s->data[0], s->linesize[0], t->data[0], t->linesize[0], t->data[1], t->linesize[1],
                           t->data[2], t->linesize[2], w, h);
        return;
      case Kind::PlanarToBgr:
        libyuv::I420ToRGB24(s->data[0], s->linesize[0], s->data[1], s->linesize[1], s->data[2], s->linesize[2],
                            t->data[0], t->linesize[0], w, h);
        return;
      case Kind::PlanarToBgra:
        libyuv::I420ToARGB(s->data[0], s->linesize[0], s->data[1], s->linesize[1], s->data[2], s->linesize[2],
                           t->data[0], t->linesize[0], w, h);
        return;
      case Kind::FullRange422ToPlanar:
      case Kind::FullRange420ToPlanar:
        FullRangeToPlanar(s, t, kind_ == Kind::FullRange422ToPlanar, *rangeRows_);
        return;
      case Kind::Swscale:
        RunSwscale(swscale_, s, t);
        return;
    }
  }

 private:
  enum class Kind {
    Copy, BgrToPlanar, BgraToPlanar, PlanarToBgr, PlanarToBgra, FullRange422ToPlanar, FullRange420ToPlanar, Swscale
  };
  Kind kind_ = Kind::Swscale;
  SwsContext* swscale_ = nullptr;
  std::optional<RangeRows> rangeRows_;  // for the full-range kinds
};

// What one pair of shapes needs: a direct change of format when the sizes agree; otherwise the
// source in planar YUV 4:2:0, resized there, then brought to the target's format.
struct PictureConverter::Path {
  PictureShape from, to;
  std::optional<SameSize> direct, toPlanar, fromPlanar;
  SwsContext* resize = nullptr;
  AVFrame* sourcePlanar = nullptr;
  AVFrame* targetPlanar = nullptr;

  Path(PictureShape source, PictureShape target) : from(source), to(target) {
    if (from.width == to.width && from.height == to.height) {
      direct.emplace(from.format, to.format, to.width, to.height);
      return;
    }
    const PictureShape small{Planar, from.width, from.height}, big{Planar, to.width, to.height};
    if (from.format != Planar) {
      toPlanar.emplace(from.format, Planar, from.width, from.height);
      sourcePlanar = AllocatePicture(small.format, small.width, small.height);
    }
    if (to.format != Planar) {
      fromPlanar.emplace(Planar, to.format, to.width, to.height);
      targetPlanar = AllocatePicture(big.format, big.width, big.height);
    }
    resize = Swscale(small, big);
  }
  ~Path() {
    sws_freeContext(resize);
    av_frame_free(&sourcePlanar);
    av_frame_free(&targetPlanar);
  }

  bool Valid() const {
    if (direct) return direct->Valid();
    return resize && (!toPlanar || (toPlanar->Valid() && sourcePlanar)) &&
           (!fromPlanar || (fromPlanar->Valid() && targetPlanar));
  }

  void Run(const AVFrame* source, AVFrame* target) const {
    if (direct) return direct->Run(source, target);
    const AVFrame* small = source;
    if (toPlanar) {
      toPlanar->Run(source, sourcePlanar);
      small = sourcePlanar;
    }
    AVFrame* big = fromPlanar ? targetPlanar : target;
    RunSwscale(resize, small, big);
    if (fromPlanar) fromPlanar->Run(big, target);
  }
};

PictureConverter::PictureConverter() = default;
PictureConverter::~PictureConverter() = default;

bool PictureConverter::Convert(const AVFrame* source, AVFrame* target) {
  const PictureShape from = ShapeOf(source), to = ShapeOf(target);
  if (!path_ || path_->from != from || path_->to != to) {
    path_ = std::make_unique<Path>(from, to);
    if (!path_->Valid()) {
      path_.reset();
      return false;
    }
  }
  path_->Run(source, target);
  return true;
}
