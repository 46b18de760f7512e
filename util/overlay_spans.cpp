#include "util/overlay_spans.h"

#include <algorithm>
#include <cstring>
#include <mutex>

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

struct CacheEntry {
  qint64 key;
  PackedColor transparent;
  std::shared_ptr<const OpaqueSpans> spans;
};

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
}

std::shared_ptr<const OpaqueSpans> CachedOpaqueSpans(const QImage& overlay, PackedColor transparent) {
  static std::mutex mutex;
  static std::vector<CacheEntry> recent;  // most recently used first
  const qint64 key = overlay.cacheKey();
  {
    std::lock_guard lock(mutex);
    const auto hit = std::find_if(recent.begin(), recent.end(), [&](const CacheEntry& entry) {
      return entry.key == key && entry.transparent == transparent;
    });
    if (hit != recent.end()) {
      std::rotate(recent.begin(), hit, hit + 1);
      return recent.front().spans;
    }
  }
  // Found outside the lock: other threads' pictures are not held up by this one.
  auto spans = std::make_shared<const OpaqueSpans>(overlay, transparent);
  std::lock_guard lock(mutex);
  recent.insert(recent.begin(), {key, transparent, spans});
  if (recent.size() > CachedPictures) recent.pop_back();
  return spans;
}
