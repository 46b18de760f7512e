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

// A see-through picture's pixels are drawn where they are not wholly transparent.
void FindAlphaRowSpans(const uchar* row, int width, std::vector<OpaqueSpan>& spans) {
  int x = 0;
  while (x < width) {
    while (x < width && row[x * 4 + 3] == 0) ++x;
    const int start = x;
    while (x < width && row[x * 4 + 3] != 0) ++x;
    if (x > start) spans.push_back({start, x - start});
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

using Runs = std::vector<std::pair<int, int>>;  // [start, end) columns, sorted and apart

// The columns in both `runs` and `row`, which are both sorted and apart.
void KeepCommon(Runs& runs, const OpaqueSpan* span, const OpaqueSpan* rowEnd) {
  Runs common;
  for (auto run = runs.begin(); run != runs.end() && span != rowEnd;) {
    const int spanEnd = span->start + span->length;
    const int from = std::max(run->first, span->start), to = std::min(run->second, spanEnd);
    if (from < to) common.emplace_back(from, to);
    if (run->second < spanEnd)
      ++run;
    else
      ++span;
  }
  runs = std::move(common);
}

// The runs sorted and joined wherever they overlap or lie closer than `gap`.
void Join(Runs& runs, int gap) {
  std::sort(runs.begin(), runs.end());
  Runs joined;
  for (const auto& run : runs) {
    if (!joined.empty() && run.first <= joined.back().second + gap)
      joined.back().second = std::max(joined.back().second, run.second);
    else
      joined.push_back(run);
  }
  runs = std::move(joined);
}

void AddBand(std::vector<QRect>& rects, const Runs& runs, int top, int bottom) {
  for (const auto& [start, end] : runs) rects.emplace_back(start, top, end - start, bottom - top);
}

}  // namespace

OpaqueSpans::OpaqueSpans(const QImage& overlay, PackedColor transparent) {
  rowStarts_.reserve(std::size_t(overlay.height()) + 1);
  const bool packed = overlay.format() == QImage::Format_BGR888;
  const bool seeThrough = overlay.format() == QImage::Format_ARGB32_Premultiplied;
  for (int y = 0; y < overlay.height(); ++y) {
    rowStarts_.push_back(spans_.size());
    if (seeThrough)
      FindAlphaRowSpans(overlay.constScanLine(y), overlay.width(), spans_);
    else if (packed)
      FindRowSpans<3>(overlay.constScanLine(y), overlay.width(), transparent, spans_);
    else
      FindRowSpans<4>(overlay.constScanLine(y), overlay.width(), transparent, spans_);
  }
  rowStarts_.push_back(spans_.size());
  FindOutlineAndCore();
}

void OpaqueSpans::FindOutlineAndCore() {
  const int rows = int(rowStarts_.size()) - 1;
  std::vector<QRect> outline, core;
  Runs all, common;
  for (int top = 0; top < rows; top += OutlineBandRows) {
    const int bottom = std::min(rows, top + OutlineBandRows);
    all.clear();
    for (const OpaqueSpan* span = RowBegin(top); span != RowEnd(bottom - 1); ++span)
      all.emplace_back(span->start, span->start + span->length);
    common.assign(all.begin(), all.begin() + std::ptrdiff_t(RowEnd(top) - RowBegin(top)));
    for (int row = top + 1; row < bottom && !common.empty(); ++row) KeepCommon(common, RowBegin(row), RowEnd(row));
    // One band's rectangles must be sorted and apart for QRegion::setRects.
    Join(all, OutlineGapColumns);
    AddBand(outline, all, top, bottom);
    AddBand(core, common, top, bottom);
  }
  outline_.setRects(outline.data(), int(outline.size()));
  core_.setRects(core.data(), int(core.size()));
}

std::shared_ptr<const OpaqueSpans> CachedOpaqueSpans(const QImage& overlay, PackedColor transparent) {
  // Never destroyed: a session's hook may still draw while the process runs its exit handlers.
  static auto& recent = *new RecentlyUsed<std::pair<qint64, PackedColor>, OpaqueSpans>(CachedPictures);
  return recent.Get({overlay.cacheKey(), transparent}, [&] { return OpaqueSpans(overlay, transparent); });
}
