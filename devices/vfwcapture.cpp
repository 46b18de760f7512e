/*
 * Reads video frames from a capture driver as packets. vfw_read_header connects to the driver,
 * negotiates size, format and rate, describes the single stream, creates the packet queue and then
 * starts capture. From then on the driver's thread calls OnFrame, which drops frames by buffer
 * fullness or appends them to the queue and grows BufferedBytes. vfw_read_packet takes packets and
 * shrinks that count, and OnEnd marks the queue ended so the reader drains it and stops.
 * vfw_read_close releases everything; every failure path of vfw_read_header goes through it.
 */
#include "devices/vfwcapture.h"

#include "devices/camera_by_name.h"
#include "devices/camera_identity.h"
#include "devices/capture_input_format.h"
#include "devices/capture_packet_queue.h"
#include "devices/device_input_name.h"
#include "devices/register_devices.h"
#include "devices/vfw_capture_window.h"
#include "devices/vfw_formats.h"
#include "platform/platform_services.h"

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/rational.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <new>
#include <string>

namespace {

// Thresholds in percent of max_picture_buffer, used in turn so that a reader that falls a little
// behind loses only some frames.
constexpr std::array<unsigned, 4> DropScores = {62, 75, 87, 100};
// How long one wait in vfw_read_packet lasts before the call returns EAGAIN, leaving the caller to
// call again.
constexpr std::chrono::milliseconds PictureReadWait{1000};
constexpr size_t DescriptionBufferSize = 81;

VfwCaptureContext* PictureRecord(AVFormatContext* context) {
  return static_cast<VfwCaptureContext*>(context->priv_data);
}

// A plain field shared by the driver's frame thread, which adds, and the reader, which subtracts;
// wrapping each access in atomic_ref keeps both sides atomic.
std::atomic_ref<uint32_t> BufferedBytes(VfwCaptureContext* record) {
  return std::atomic_ref<uint32_t>(record->BufferedBytes);
}

// Name and version as a fixed 81-byte description buffer would hold them.
bool DriverDescription(int index, std::string* name, std::string* version) {
  if (!Platform().CaptureDrivers().GetDriverDescription(index, name, version)) return false;
  // Keeps at most 80 characters, leaving room for a terminator in an 81-byte buffer; a
  // 100-character name keeps its first 80.
  name->resize(std::min(name->size(), DescriptionBufferSize - 1));
  version->resize(std::min(version->size(), DescriptionBufferSize - 1));
  return true;
}

unsigned BufferFullness(const AVFormatContext* context, uint64_t bufferedBytes) {
  // With no limit set, any queued byte counts as full, so while one frame waits every new one is
  // dropped. Example: 1,500,000 bytes queued against a 2,000,000 limit gives 75.
  if (context->max_picture_buffer == 0) return bufferedBytes > 0 ? 100 : 0;
  return static_cast<unsigned>(bufferedBytes * 100 / context->max_picture_buffer);
}

bool OnFrame(AVFormatContext* context, const VIDEOHDR& frame) {
  VfwCaptureContext* record = PictureRecord(context);
  if (!std::atomic_ref(record->CaptureWindow).load()) return false;

  const unsigned fullness = BufferFullness(context, BufferedBytes(record).load());
  ++record->FrameNumber;
  // The counter cycles through the four thresholds. At 80% full, frames whose number picks 62 or
  // 75 are dropped and those picking 87 or 100 are kept, so half get through. At 100% every frame
  // is dropped.
  if (fullness >= DropScores[record->FrameNumber % DropScores.size()]) {
    av_log(context, AV_LOG_ERROR, "real-time buffer %d%% full! frame dropped!\n",
           static_cast<int>(fullness));
    return false;
  }

  CapturePacketQueue* queue = record->PacketQueue;
  // Packet sizes are int, so a frame of more than INT_MAX bytes is refused rather than truncated;
  // frames are also refused while no queue exists.
  if (!queue || frame.dwBytesUsed > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
    return false;
  }
  const int size = static_cast<int>(frame.dwBytesUsed);
  // The driver's capture time in milliseconds becomes the pts directly. The lambda raises
  // BufferedBytes by the frame size, and vfw_read_packet lowers it by the packet size when it
  // takes the packet.
  const auto result = queue->Append(frame.lpData, size, static_cast<int64_t>(frame.dwTimeCaptured), 0,
                                    [&] { BufferedBytes(record).fetch_add(frame.dwBytesUsed); });
  return result == CapturePacketQueue::AppendResult::Appended;
}

void OnEnd(AVFormatContext* context, const std::string& reason) {
  VfwCaptureContext* record = PictureRecord(context);
  av_log(context, AV_LOG_ERROR, "Capture device lost (%s), end of stream.\n", reason.c_str());
  // The reader still gets every packet already queued, then AVERROR_EOF.
  if (record->PacketQueue) record->PacketQueue->MarkEnded();
}

// The rate the driver really runs at: the asked one unless its frame interval differs.
AVRational DeliveredRate(AVRational asked, uint32_t askedMicros, uint32_t deliveredMicros) {
  // Example: ntsc asks for 33366 µs. If the driver reports 33366, the asked 30000/1001 is kept; if
  // it reports 33333, av_d2q(30.0003, 1001) gives 30/1.
  if (deliveredMicros == 0 || deliveredMicros == askedMicros) return asked;
  // Whole microseconds blur the rate: the simplest fraction near it (30/1, 30000/1001).
  return av_d2q(1000000.0 / deliveredMicros, 1001);
}

// Frees what read_header built so far and returns the common failure code.
int FailWithIo(AVFormatContext* context, void** header) {
  av_freep(header);
  // vfw_read_close releases the window and the queue, so every failure leaves the record ready to
  // be freed.
  vfw_read_close(context);
  return AVERROR(EIO);
}

uint32_t MicroSecondsPerFrame(AVRational rate) {
  // Truncates: 30000/1001 gives 1001 × 1000000 / 30000 = 33366. Rates slower than about one frame
  // per 4295 seconds would need more than 32 bits and are clamped to the uint32 maximum.
  const int64_t micros = static_cast<int64_t>(rate.den) * 1000000 / rate.num;
  return static_cast<uint32_t>(std::min<int64_t>(micros, std::numeric_limits<uint32_t>::max()));
}

// With video_size unset the driver's own size is kept. framerate defaults to "ntsc", which
// av_parse_video_rate reads as 30000/1001.
const AVOption VfwCaptureOptions[] = {
    {"video_size", "A string describing frame size, such as 640x480 or hd720.",
     offsetof(VfwCaptureContext, video_size), AV_OPT_TYPE_STRING, {.str = nullptr}, 0, 0,
     AV_OPT_FLAG_DECODING_PARAM},
    {"framerate", "", offsetof(VfwCaptureContext, framerate), AV_OPT_TYPE_STRING,
     {.str = "ntsc"}, 0, 0, AV_OPT_FLAG_DECODING_PARAM},
    {nullptr},
};

}  // namespace

// av_default_item_name returns class_name, so log lines from this input are prefixed "VFW indev".
const AVClass VfwCaptureClass = {
    .class_name = "VFW indev",
    .item_name = av_default_item_name,
    .option = VfwCaptureOptions,
    .version = LIBAVUTIL_VERSION_INT,
    .category = AV_CLASS_CATEGORY_DEVICE_VIDEO_INPUT,
};

void LogVfwDrivers(int level) {
  // Driver indexes may have gaps, so each of the indexes is asked separately and only those that
  // answer are logged.
  for (int index = 0; index < MaxVfwDrivers; ++index) {
    std::string name, version;
    if (DriverDescription(index, &name, &version)) {
      av_log(nullptr, level, "VFW Driver device #%d %s %s\n", index, name.c_str(), version.c_str());
    }
  }
}

int CountVfwDrivers() {
  int count = 0;
  for (int index = 0; index < MaxVfwDrivers; ++index) {
    std::string name, version;
    // Counts the indexes that answer, not the highest one: drivers at 0 and 5 give 2.
    if (DriverDescription(index, &name, &version)) ++count;
  }
  return count;
}

int vfw_read_header(AVFormatContext* context) {
  VfwCaptureContext* record = PictureRecord(context);
  // Checked first, so a machine without drivers fails with ENODEV before any window is made.
  if (CountVfwDrivers() == 0) {
    av_log(context, AV_LOG_ERROR, "No VFW device found\n");
    return AVERROR(ENODEV);
  }

  // Declared before the first failure path so FailWithIo can free it on every path; av_freep on a
  // null pointer does nothing.
  void* header = nullptr;
  record->WindowOwner = new (std::nothrow) TVFWCapture(record);
  if (record->WindowOwner) record->WindowOwner->CreateCaptureWindow();
  // The window is read through the record's CaptureWindow, the field OnFrame checks, so null here
  // means no window and frames would be refused.
  VfwCaptureWindow* window = std::atomic_ref(record->CaptureWindow).load();
  if (!window) {
    av_log(context, AV_LOG_ERROR, "Could not create capture window.\n");
    return FailWithIo(context, &header);
  }

  const std::string fileName = DeviceInputName(context);
  // A name that is not a number selects driver 0. Connecting is retried up to ConnectAttempts
  // times and stops at the first success.
  const int driverIndex = ParseDeviceNumber(fileName).value_or(0);
  for (int attempt = 0; attempt < ConnectAttempts && !window->Driver; ++attempt) {
    window->Driver = Platform().CaptureDrivers().Connect(driverIndex);
  }
  if (!window->Driver) {
    LogVfwDrivers(AV_LOG_INFO);
    av_log(context, AV_LOG_ERROR, "Could not connect to device #%s.\n", fileName.c_str());
    vfw_read_close(context);
    return AVERROR(ENODEV);
  }
  ICaptureDriver& driver = *window->Driver;

  // Both lambdas keep only the context pointer and reach the record through context->priv_data.
  if (!driver.SetFrameCallback([context](const VIDEOHDR& frame) { return OnFrame(context, frame); })) {
    av_log(context, AV_LOG_ERROR, "Could not set video stream callback.\n");
    return FailWithIo(context, &header);
  }
  driver.SetEndCallback([context](const std::string& reason) { OnEnd(context, reason); });

  AVStream* stream = avformat_new_stream(context, nullptr);
  if (!stream) {
    vfw_read_close(context);
    return AVERROR(ENOMEM);
  }

  // The format block can be larger than BITMAPINFOHEADER, for example with a palette, so its size
  // comes from the driver and the block is copied whole.
  const size_t formatSize = driver.VideoFormatSize();
  // A block shorter than the header cannot describe the picture.
  if (formatSize < sizeof(BITMAPINFOHEADER)) return FailWithIo(context, &header);
  header = av_malloc(formatSize);
  if (!header) {
    vfw_read_close(context);
    return AVERROR(ENOMEM);
  }
  if (!driver.GetVideoFormat(header, formatSize)) return FailWithIo(context, &header);
  auto* bitmap = static_cast<BITMAPINFOHEADER*>(header);
  DumpBitmapInfoHeader(context, *bitmap);

  AVRational rate{};
  const char* framerate = record->framerate ? record->framerate : "";
  if (av_parse_video_rate(&rate, framerate) < 0) {
    av_log(context, AV_LOG_ERROR, "Could not parse framerate \"%s\".\n", framerate);
    return FailWithIo(context, &header);
  }
  // The requested size is written straight into the driver's own header. SetVideoFormat therefore
  // asks for that size and keeps every other field the driver reported.
  if (record->video_size &&
      av_parse_video_size(&bitmap->biWidth, &bitmap->biHeight, record->video_size) < 0) {
    av_log(context, AV_LOG_ERROR, "Couldn't parse video size.\n");
    return FailWithIo(context, &header);
  }
  if (!driver.SetVideoFormat(header, formatSize)) {
    av_log(context, AV_LOG_ERROR, "Could not set Video Format.\n");
    return FailWithIo(context, &header);
  }

  CAPTUREPARMS parms;
  if (!driver.GetSequenceSetup(&parms)) return FailWithIo(context, &header);
  DumpCaptureParms(context, parms);
  // Capture runs with fYield set, the asked frame interval, no mouse or key abort and no audio;
  // every other field stays as the driver reported it.
  parms.fYield = 1;
  parms.dwRequestMicroSecPerFrame = MicroSecondsPerFrame(rate);
  parms.fAbortLeftMouse = 0;
  parms.fAbortRightMouse = 0;
  parms.fCaptureAudio = 0;
  parms.vKeyAbort = 0;
  if (!driver.SetSequenceSetup(parms)) return FailWithIo(context, &header);
  // The driver may have settled on another size, format or rate than asked: describe its own.
  const uint32_t askedMicros = parms.dwRequestMicroSecPerFrame;
  if (!driver.GetVideoFormat(header, formatSize) || !driver.GetSequenceSetup(&parms)) {
    return FailWithIo(context, &header);
  }
  rate = DeliveredRate(rate, askedMicros, parms.dwRequestMicroSecPerFrame);

  AVCodecParameters* codec = stream->codecpar;
  codec->codec_type = AVMEDIA_TYPE_VIDEO;
  codec->width = bitmap->biWidth;
  codec->height = bitmap->biHeight;
  const AVPixelFormat pixelFormat = VfwPixelFormat(*bitmap);
  codec->format = pixelFormat;
  // Raw formats are sent as rawvideo, and only BI_RGB headers pass their bit count along.
  if (pixelFormat != AV_PIX_FMT_NONE) {
    codec->codec_id = AV_CODEC_ID_RAWVIDEO;
    if (bitmap->biCompression == BI_RGB) codec->bits_per_coded_sample = bitmap->biBitCount;
  } else {
    codec->codec_id = VfwCodecId(*bitmap);
    if (codec->codec_id == AV_CODEC_ID_NONE) {
      av_log(context, AV_LOG_ERROR,
             "Unknown compression type. Please report verbose (-v 9) debug information.\n");
      av_freep(&header);
      vfw_read_close(context);
      // Unknown compression ends with AVERROR_PATCHWELCOME rather than EIO; the dump above has
      // already logged the header at debug level.
      return AVERROR_PATCHWELCOME;
    }
    codec->bits_per_coded_sample = bitmap->biBitCount;
  }
  av_freep(&header);

  // Timestamps are the driver's capture times in milliseconds.
  stream->time_base = AVRational{1, 1000};
  // Capture times are 32-bit milliseconds, so they wrap after 2^32 ms, about 49.7 days; 32 wrap
  // bits tell the demuxer layer where the wrap comes.
  stream->pts_wrap_bits = 32;
  stream->r_frame_rate = rate;
  stream->avg_frame_rate = rate;
  // Each packet is one whole frame, so no parser is needed.
  context->flags |= AVFMT_FLAG_NOPARSE;
  context->probesize = 0;

  // The queue is made last, just before capture starts; until then OnFrame finds it null and
  // refuses frames.
  record->PacketQueue = new (std::nothrow) CapturePacketQueue;
  if (!record->PacketQueue) {
    av_log(context, AV_LOG_ERROR, "Could not create Mutex.\n");
    return FailWithIo(context, &header);
  }
  // From here on frames arrive on the driver's thread through OnFrame.
  if (!driver.StartSequenceNoFile()) {
    av_log(context, AV_LOG_ERROR, "Could not start capture sequence.\n");
    return FailWithIo(context, &header);
  }
  return 0;
}

int vfw_read_packet(AVFormatContext* context, AVPacket* packet) {
  VfwCaptureContext* record = PictureRecord(context);
  CapturePacketQueue* queue = record->PacketQueue;
  if (!queue) return AVERROR(EIO);
  for (;;) {
    // Read before taking: every packet of a lost device was queued before it ended.
    const bool ended = queue->Ended();
    if (queue->TakeFirst(packet)) {
      // The taken packet's size leaves the fullness count, so OnFrame sees room again.
      BufferedBytes(record).fetch_sub(static_cast<uint32_t>(packet->size));
      return packet->size;
    }
    if (ended) return AVERROR_EOF;
    if (context->flags & AVFMT_FLAG_NONBLOCK) return AVERROR(EAGAIN);
    // A signalled event loops back for another try; a full PictureReadWait with no event returns
    // EAGAIN.
    if (!queue->WaitForEvent(PictureReadWait)) return AVERROR(EAGAIN);
  }
}

int vfw_read_close(AVFormatContext* context) {
  VfwCaptureContext* record = PictureRecord(context);
  // Each pointer is reset after release, so a second call, or one after a partial vfw_read_header,
  // releases nothing twice. BufferedBytes is cleared so the record starts empty if opened again.
  if (record->WindowOwner) {
    record->WindowOwner->DestroyCaptureWindow();
    delete record->WindowOwner;
    record->WindowOwner = nullptr;
  }
  delete record->PacketQueue;
  record->PacketQueue = nullptr;
  BufferedBytes(record).store(0);
  return 0;
}

namespace devices {

// Registers the input, then the camera-by-name pieces, then logs the installed drivers at debug
// level; it always returns true.
bool RegisterVFWCaptureDevice() {
  RegisterCaptureInputFormat<VfwCaptureContext>("vfwcapture", "VfW video capture", &VfwCaptureClass,
                                                vfw_read_header, vfw_read_packet, vfw_read_close);
  // The camera by name comes with this input, which is how it opens the test camera.
  RegisterCameraByName();
  RegisterCameraLocators();
  LogVfwDrivers(AV_LOG_DEBUG);
  return true;
}

}  // namespace devices
