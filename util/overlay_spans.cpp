#include "util/overlay_spans.h"

#include "util/recently_used.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

template <int Bytes>
PackedColor LoadColor(const uchar* p) {
  if constexpr (Bytes == 4) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFF;
  } else {
    return PackedColor(p[0]) | PackedColor(p[1]) << 8 | PackedColor(p[2]) << 16;
  }
}

template <int Bytes>
void FindRowSpans(const uchar* row, int width, PackedColor transparent, std::vector<OpaqueSpan>& spans) {
  int x = 0;
  while (x < width) {
    while (x < width && LoadColor<Bytes>(row + x * Bytes) == transparent) ++x;
    const int start = x;
    while (x < width && LoadColor<Bytes>(row + x * Bytes) != transparent) ++x;
    if (x > start) spans.push_back({start, x - start});
  }
}

// Rows per band of the outline, and the gap between spans below which they are covered together:
// small enough to leave most of a photo frame's opening out, large enough to keep the outline
// to a few hundred rectangles.
constexpr int OutlineBandRows = 8;
constexpr int OutlineGapColumns = 32;

// A photo frame and a watermark per running session, with room to spare.
constexpr std::size_t CachedPictures = 8;

}  // namespace

OpaqueSpans::OpaqueSpans(const QImage& overlay, PackedColor transparent) {
  rowStarts_.reserve(std::size_t(overlay.height()) + 1);
  const bool packed = overlay.format() == QImage::Format_BGR888;
  for (int y = 0; y < overlay.height(); ++y) {
    rowStarts_.push_back(spans_.size());
    if (packed)
      FindRowSpans<3>(overlay.constScanLine(y), overlay.width(), transparent, spans_);
    else
      FindRowSpans<4>(overlay.constScanLine(y), overlay.width(), transparent, spans_);
  }
  rowStarts_.push_back(spans_.size());
  FindOutline();
}

void OpaqueSpans::FindOutline() {
  const int rows = int(rowStarts_.size()) - 1;
  std::vector<QRect> rects;
  std::vector<std::pair<int, int>> runs;  // [start, end) columns
  for (int top = 0; top < rows; top += OutlineBandRows) {
    const int bottom = std::min(rows, top + OutlineBandRows);
    runs.clear();
    for (const OpaqueSpan* span = RowBegin(top); span != RowEnd(bottom - 1); ++span)
      runs.emplace_back(span->start, span->start + span->length);
    std::sort(runs.begin(), runs.end());
    // One band's rectangles must be sorted and apart for QRegion::setRects.
    for (std::size_t i = 0; i < runs.size();) {
      int end = runs[i].second;
      std::size_t next = i + 1;
      while (next < runs.size() && runs[next].first <= end + OutlineGapColumns) end = std::max(end, runs[next++].second);
      rects.emplace_back(runs[i].first, top, end - runs[i].first, bottom - top);
      i = next;
    }
  }
  outline_.setRects(rects.data(), int(rects.size()));
}

std::shared_ptr<const OpaqueSpans> CachedOpaqueSpans(const QImage& overlay, PackedColor transparent) {
  // Never destroyed: a session's hook may still draw while the process runs its exit handlers.
  static auto& recent = *new RecentlyUsed<std::pair<qint64, PackedColor>, OpaqueSpans>(CachedPictures);
  return recent.Get({overlay.cacheKey(), transparent}, [&] { return OpaqueSpans(overlay, transparent); });
}
