/*
 * Converts V4L2 node frames into the form a bitmap header describes: packed formats become
 * unpadded rows (RGB24 and RGB565 turned into BGR24), and planar, semi-planar and grey formats
 * become I420. V4l2FormatKindOf and V4l2RawFormatRank sort formats, and V4l2ToHeaderFormat maps
 * each one to a compression and bit count. DeliveredFrameSize and DeliveredHeader derive sizes
 * from that mapping. ConvertV4l2Frame checks a frame's length against its node layout, then
 * returns the node buffer untouched when it already matches, else fills the caller's vector.
 */
#include "platform/linux/v4l2_pixel_formats.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>

namespace {

const uint32_t I420 = MakeFourCC('I', '4', '2', '0');

// Chroma is half size rounded up, so an odd width of 641 gives 321 chroma samples per row.
uint32_t ChromaWidth(const V4l2FrameLayout& layout) { return (layout.width + 1) / 2; }
uint32_t ChromaHeight(const V4l2FrameLayout& layout) { return (layout.height + 1) / 2; }

// Bytes a node frame of this layout needs, padding included.
size_t NodeFrameSize(const V4l2FrameLayout& layout) {
  const size_t stride = layout.bytesPerLine;
  switch (layout.pixelFormat) {
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
      // Planar chroma rows are taken to be half the luma stride, one plane each for U and V:
      // stride 640 at 480 rows needs 640*480 + 2*320*240 = 460800 bytes.
      return stride * layout.height + 2 * (stride / 2) * ChromaHeight(layout);
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_NV21:
      // Interleaved chroma rows keep the full stride at half the rows: 640*480 + 640*240 = 460800.
      return stride * layout.height + stride * ChromaHeight(layout);
    default:
      // Packed and grey frames are one plane of `height` rows.
      return stride * layout.height;
  }
}

// Bytes of one row of a packed format as delivered.
uint32_t PackedRowBytes(const V4l2FrameLayout& layout) {
  // Uses the delivered bit count: YUYV at width 640 gives 640*16/8 = 1280 bytes.
  return layout.width * V4l2ToHeaderFormat(layout.pixelFormat).bitCount / 8;
}

// Drops row padding: source rows sit `sourceStride` apart, target rows are packed at `rowBytes`.
void CopyPlane(const uint8_t* source, size_t sourceStride, uint8_t* target, size_t rowBytes, uint32_t rows) {
  for (uint32_t row = 0; row < rows; ++row) std::memcpy(target + row * rowBytes, source + row * sourceStride, rowBytes);
}

// De-interleaves chroma pairs, even bytes to `first` and odd bytes to `second`, into planes
// `width` wide.
void SplitChroma(const uint8_t* source, size_t sourceStride, uint8_t* first, uint8_t* second,
                 uint32_t width, uint32_t rows) {
  for (uint32_t row = 0; row < rows; ++row) {
    const uint8_t* pairs = source + row * sourceStride;
    for (uint32_t x = 0; x < width; ++x) {
      first[row * width + x] = pairs[2 * x];
      second[row * width + x] = pairs[2 * x + 1];
    }
  }
}

// `target` must hold width*height luma bytes plus two chroma planes of chromaWidth*chromaHeight,
// with U before V.
void ConvertToI420(const V4l2FrameLayout& layout, const uint8_t* data, uint8_t* target) {
  const size_t stride = layout.bytesPerLine;
  const uint32_t chromaWidth = ChromaWidth(layout), chromaHeight = ChromaHeight(layout);
  uint8_t* u = target + static_cast<size_t>(layout.width) * layout.height;
  uint8_t* v = u + static_cast<size_t>(chromaWidth) * chromaHeight;
  CopyPlane(data, stride, target, layout.width, layout.height);
  // Chroma starts after `height` rows of the luma stride.
  const uint8_t* chroma = data + stride * layout.height;
  switch (layout.pixelFormat) {
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420: {
      const bool vFirst = layout.pixelFormat == V4L2_PIX_FMT_YVU420;
      const size_t chromaStride = stride / 2;
      CopyPlane(chroma, chromaStride, vFirst ? v : u, chromaWidth, chromaHeight);
      // The second planar chroma plane follows the first after chromaHeight rows of half stride.
      CopyPlane(chroma + chromaStride * chromaHeight, chromaStride, vFirst ? u : v, chromaWidth, chromaHeight);
      break;
    }
    case V4L2_PIX_FMT_NV12: SplitChroma(chroma, stride, u, v, chromaWidth, chromaHeight); break;
    case V4L2_PIX_FMT_NV21: SplitChroma(chroma, stride, v, u, chromaWidth, chromaHeight); break;
    default:  // grey: no colour
      // One memset covers both planes because V directly follows U; 128 is the neutral chroma
      // value.
      std::memset(u, 128, 2 * static_cast<size_t>(chromaWidth) * chromaHeight);
  }
}

// Packed rows into rows without padding; RGB24 and RGB565 become BGR24.
void ConvertPacked(const V4l2FrameLayout& layout, const uint8_t* data, uint8_t* target) {
  // RGB565 is delivered as 24 bits, so rowBytes is width*3 while source rows hold width*2 bytes.
  const uint32_t rowBytes = PackedRowBytes(layout);
  for (uint32_t row = 0; row < layout.height; ++row) {
    const uint8_t* source = data + static_cast<size_t>(row) * layout.bytesPerLine;
    uint8_t* out = target + static_cast<size_t>(row) * rowBytes;
    // RGB24 is written back with bytes 0 and 2 swapped, which puts blue first.
    if (layout.pixelFormat == V4L2_PIX_FMT_RGB24) {
      for (uint32_t x = 0; x < layout.width; ++x) {
        out[3 * x] = source[3 * x + 2];
        out[3 * x + 1] = source[3 * x + 1];
        out[3 * x + 2] = source[3 * x];
      }
    } else if (layout.pixelFormat == V4L2_PIX_FMT_RGB565) {
      for (uint32_t x = 0; x < layout.width; ++x) {
        // Little-endian 16-bit pixel: red in the top 5 bits, green in the middle 6, blue in the
        // low 5.
        const unsigned value = source[2 * x] | source[2 * x + 1] << 8;
        const unsigned red = value >> 11 & 31, green = value >> 5 & 63, blue = value & 31;
        // Widens by repeating the top bits into the low ones, so 31 becomes 255 and 16 becomes
        // 128|4 = 132.
        out[3 * x] = static_cast<uint8_t>(blue << 3 | blue >> 2);
        out[3 * x + 1] = static_cast<uint8_t>(green << 2 | green >> 4);
        out[3 * x + 2] = static_cast<uint8_t>(red << 3 | red >> 2);
      }
    } else {
      std::memcpy(out, source, rowBytes);
    }
  }
}

// Planar here means delivered as I420, which covers YUV420, YVU420, NV12, NV21 and grey.
bool IsPlanar(uint32_t pixelFormat) { return V4l2ToHeaderFormat(pixelFormat).compression == I420; }

}  // namespace

V4l2FormatKind V4l2FormatKindOf(uint32_t pixelFormat) {
  switch (pixelFormat) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return V4l2FormatKind::Mjpeg;
    case V4L2_PIX_FMT_H264: return V4l2FormatKind::H264;
    default: return V4l2RawFormatRank(pixelFormat) < 0 ? V4l2FormatKind::Unusable : V4l2FormatKind::Raw;
  }
}

int V4l2RawFormatRank(uint32_t pixelFormat) {
  // A format's position in this table is its rank, so YUYV is 0 and GREY is last.
  static const uint32_t order[] = {V4L2_PIX_FMT_YUYV,   V4L2_PIX_FMT_UYVY,   V4L2_PIX_FMT_NV12,
                                   V4L2_PIX_FMT_YUV420, V4L2_PIX_FMT_YVU420, V4L2_PIX_FMT_NV21,
                                   V4L2_PIX_FMT_BGR24,  V4L2_PIX_FMT_RGB24,  V4L2_PIX_FMT_XBGR32,
                                   V4L2_PIX_FMT_BGR32,  V4L2_PIX_FMT_ABGR32, V4L2_PIX_FMT_RGB565,
                                   V4L2_PIX_FMT_RGB555, V4L2_PIX_FMT_GREY};
  const auto found = std::find(std::begin(order), std::end(order), pixelFormat);
  return found == std::end(order) ? -1 : static_cast<int>(found - std::begin(order));
}

V4l2HeaderFormat V4l2ToHeaderFormat(uint32_t pixelFormat) {
  switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV: return {MakeFourCC('Y', 'U', 'Y', '2'), 16};
    case V4L2_PIX_FMT_UYVY: return {MakeFourCC('U', 'Y', 'V', 'Y'), 16};
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_NV21:
    case V4L2_PIX_FMT_GREY: return {I420, 12};
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return {MakeFourCC('M', 'J', 'P', 'G'), 24};
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_RGB565: return {BI_RGB, 24};
    case V4L2_PIX_FMT_BGR32:
    case V4L2_PIX_FMT_XBGR32:
    case V4L2_PIX_FMT_ABGR32: return {BI_RGB, 32};
    case V4L2_PIX_FMT_RGB555: return {BI_RGB, 16};
    // Other four-character codes (H264, dvsd ...) mean the same thing in both worlds.
    default: return {pixelFormat, 0};
  }
}

// A 640x480 planar frame gives 307200 + 2*320*240 = 460800 bytes; a packed one gives row bytes
// times height.
size_t DeliveredFrameSize(const V4l2FrameLayout& layout) {
  if (V4l2FormatKindOf(layout.pixelFormat) != V4l2FormatKind::Raw) return 0;
  if (IsPlanar(layout.pixelFormat)) {
    return static_cast<size_t>(layout.width) * layout.height +
           2 * static_cast<size_t>(ChromaWidth(layout)) * ChromaHeight(layout);
  }
  return static_cast<size_t>(PackedRowBytes(layout)) * layout.height;
}

BITMAPINFOHEADER DeliveredHeader(const V4l2FrameLayout& layout, uint32_t compressedSize) {
  const V4l2HeaderFormat headerFormat = V4l2ToHeaderFormat(layout.pixelFormat);
  BITMAPINFOHEADER header;
  header.biWidth = static_cast<int32_t>(layout.width);
  header.biHeight = static_cast<int32_t>(layout.height);
  header.biBitCount = headerFormat.bitCount;
  header.biCompression = headerFormat.compression;
  const size_t delivered = DeliveredFrameSize(layout);
  // Only compressed layouts, whose delivered size is 0, take `compressedSize`.
  header.biSizeImage = delivered ? static_cast<uint32_t>(delivered) : compressedSize;
  return header;
}

const uint8_t* ConvertV4l2Frame(const V4l2FrameLayout& layout, const uint8_t* data, size_t bytesUsed,
                                std::vector<uint8_t>& converted, size_t* deliveredSize) {
  const size_t size = DeliveredFrameSize(layout);
  if (size == 0) {  // compressed: as it came
    *deliveredSize = bytesUsed;
    // An empty compressed buffer yields null.
    return bytesUsed ? data : nullptr;
  }
  const bool planar = IsPlanar(layout.pixelFormat);
  const uint32_t rowBytes = planar ? layout.width : PackedRowBytes(layout);
  V4l2FrameLayout node = layout;
  // A stride below the row bytes, 0 included, is read as unpadded. Only the last row's padding may
  // be missing: YUYV at 640 with stride 1312 needs 1312*480 - 32 = 629728 bytes.
  node.bytesPerLine = std::max(layout.bytesPerLine, rowBytes);
  // The last row of a frame may stop short of its padding.
  if (bytesUsed < NodeFrameSize(node) - (node.bytesPerLine - rowBytes)) return nullptr;
  *deliveredSize = size;
  const bool unpadded = node.bytesPerLine == rowBytes;
  // Passing through needs no padding and no reordering: among planar formats only YUV420 is
  // already in I420 order, and every packed format but RGB24 and RGB565 keeps its bytes.
  const bool sameLayout = planar ? layout.pixelFormat == V4L2_PIX_FMT_YUV420
                                 : layout.pixelFormat != V4L2_PIX_FMT_RGB24 && layout.pixelFormat != V4L2_PIX_FMT_RGB565;
  if (unpadded && sameLayout) return data;
  // The caller's vector is sized to the delivered frame and its storage is what is returned.
  converted.resize(size);
  if (planar) {
    // The conversions get `node`, so they read rows with the raised stride.
    ConvertToI420(node, data, converted.data());
  } else {
    ConvertPacked(node, data, converted.data());
  }
  return converted.data();
}
