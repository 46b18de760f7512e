#pragma once
// Where an overlay is drawn: per row, the runs of pixels that are not of its transparent colour
// (of a see-through Format_ARGB32_Premultiplied picture: that are not wholly transparent).
// Finding them reads every pixel, so for a picture drawn on every frame (a photo frame the size
// of the frame, a watermark) they are found once and kept, keyed by the picture's identity:
// QImage::cacheKey() changes whenever the picture is written through QImage, so a picture that
// is changed or replaced is looked at afresh.

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <memory>
#include <vector>

// A pixel's colour as its first three bytes read little-endian: blue | green << 8 | red << 16.
using PackedColor = std::uint32_t;

// Never equal to a packed pixel, which has only 24 bits.
constexpr PackedColor NoTransparentColor = 0xFFFFFFFFu;

struct OpaqueSpan {
  int start;   // first column
  int length;  // pixels
};

class OpaqueSpans {
 public:
  // `overlay` is Format_BGR888, Format_RGB32, Format_ARGB32 or Format_ARGB32_Premultiplied.
  OpaqueSpans(const QImage& overlay, PackedColor transparent);

  const OpaqueSpan* RowBegin(int row) const { return spans_.data() + rowStarts_[row]; }
  const OpaqueSpan* RowEnd(int row) const { return spans_.data() + rowStarts_[row + 1]; }

  // A few hundred rectangles that cover every span, in the overlay's coordinates: the rows are
  // taken in bands, each covered by the merged extents of its spans.
  const QRegion& Outline() const { return outline_; }
  // A few hundred rectangles inside the spans: per band of rows, the columns opaque in all of them.
  const QRegion& Core() const { return core_; }

 private:
  void FindOutlineAndCore();

  std::vector<OpaqueSpan> spans_;
  QRegion outline_;
  QRegion core_;
  std::vector<std::size_t> rowStarts_;  // row r's spans are [rowStarts_[r], rowStarts_[r + 1])
};

// The spans of `overlay`, from the few most recently used pictures when it is one of them.
// Thread-safe; the result stays valid while held, whatever happens to the cache.
std::shared_ptr<const OpaqueSpans> CachedOpaqueSpans(const QImage& overlay, PackedColor transparent);
