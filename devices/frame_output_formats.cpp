/*
 * Defines five output formats that share one set of callbacks and hand each muxed packet to an
 * in-process TFrameOutputAdapter, found from the number in the context's url. The header step
 * binds the context's TOutputFrameInfo record to the adapter and publishes it as
 * adapter->FrameInfo. Each packet is lent through info->Packet only for the duration of the
 * OnWriteFrame call. The trailer calls OnWriteClose and unpublishes the record. Every adapter
 * handler is optional and is checked for null before each call.
 */
#include "devices/frame_output_formats.h"

#include "devices/register_devices.h"
#include "encoder/format_registry.h"
#include "encoder/frame_output_adapter.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

TOutputFrameInfo* InfoOf(AVFormatContext* context) {
  return static_cast<TOutputFrameInfo*>(context->priv_data);
}

int WriteHeader(AVFormatContext* context) {
  const char* name = context->url ? context->url : "";
  // The name is a number written by the session: parse all of it, or refuse it.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(name, &end, 10);
  // Empty text, trailing characters ("12x") and out-of-range values are refused. strtoll still
  // accepts leading whitespace and a sign.
  if (*name == '\0' || *end != '\0' || errno == ERANGE) {
    av_log(context, AV_LOG_ERROR,
           "Could not parse FrameOutputAdapter: \"%s\", it should be address of FrameOutputAdapter\n",
           name);
    return AVERROR(EINVAL);
  }
  // The number is not used as a pointer; it is looked up, and null means no live adapter is known
  // under it.
  TFrameOutputAdapter* adapter = FindLiveFrameOutputAdapter(static_cast<std::intptr_t>(value));
  if (!adapter) {
    av_log(context, AV_LOG_ERROR, "Invalid FrameOutputAdapter\n");
    return AVERROR(EINVAL);
  }
  TOutputFrameInfo* info = InfoOf(context);
  info->Adapter = adapter;
  info->FormatContext = context;
  // Stream 0 must exist. Only its pixel format and picture size are recorded.
  const AVCodecParameters* first = context->streams[0]->codecpar;
  info->PixelFormat = first->format;
  info->Width = first->width;
  info->Height = first->height;
  // Publishing the record lets the adapter's own code reach the format context and picture size
  // until the trailer.
  adapter->FrameInfo = info;
  if (adapter->OnWriteHeader) adapter->OnWriteHeader(adapter);
  return 0;
}

int WritePacket(AVFormatContext* context, AVPacket* packet) {
  TOutputFrameInfo* info = InfoOf(context);
  // The count includes packets written while no OnWriteFrame handler is set.
  ++info->PacketCount;
  info->Packet = packet;
  if (info->Adapter->OnWriteFrame) info->Adapter->OnWriteFrame(info->Adapter, info);
  // The packet belongs to the muxer, so clearing the pointer keeps a handler from reaching it
  // after this call.
  info->Packet = nullptr;
  return 0;
}

// Read on the worker thread, where the handler is raised: a handler assigned during a session
// is served from the next picture on.
bool TakesPackets(AVFormatContext* context) {
  const TOutputFrameInfo* info = InfoOf(context);
  // A record whose header step has not run has a null adapter and reports false.
  return info->Adapter && info->Adapter->OnWriteFrame;
}

int WriteTrailer(AVFormatContext* context) {
  TOutputFrameInfo* info = InfoOf(context);
  TFrameOutputAdapter* adapter = info->Adapter;
  if (adapter->OnWriteClose) adapter->OnWriteClose(adapter);
  // Nothing may read the record after this session's trailer.
  if (adapter->FrameInfo == info) adapter->FrameInfo = nullptr;
  return 0;
}

EngineOutputFormat AdapterFormat(const char* name, const char* longName, const char* mimeType,
                                 const char* extensions, AVCodecID videoCodec) {
  EngineOutputFormat format;
  format.name = name;
  format.longName = longName;
  format.mimeType = mimeType;
  format.extensions = extensions;
  format.videoCodec = videoCodec;
  format.audioCodec = AV_CODEC_ID_NONE;
  format.privDataSize = sizeof(TOutputFrameInfo);
  // With AVFMT_NOFILE no file is opened for the url, which holds only the adapter number.
  format.flags = AVFMT_NOFILE | AVFMT_NOTIMESTAMPS;
  format.write_header = WriteHeader;
  format.write_packet = WritePacket;
  format.write_trailer = WriteTrailer;
  format.takes_packets = TakesPackets;
  return format;
}

const std::vector<EngineOutputFormat>& AdapterFormats() {
  // Built once on first use. Registration order and FrameOutputFormatNames both follow this list.
  static const std::vector<EngineOutputFormat> formats = {
      AdapterFormat("rawh263", "raw H.263 video format", "", "h263", AV_CODEC_ID_H263),
      AdapterFormat("rawh264", "raw H.264 video format", "", "h264", AV_CODEC_ID_H264),
      AdapterFormat("rawmjpeg", "raw MJPEG video", "video/x-mjpeg", "mjpg,mjpeg", AV_CODEC_ID_MJPEG),
      AdapterFormat("rawyuv", "raw YUV video format", "", "yuv", AV_CODEC_ID_RAWVIDEO),
      AdapterFormat("rawrgb", "raw RGB video format", "", "rgb", AV_CODEC_ID_RAWVIDEO),
  };
  return formats;
}

}  // namespace

const std::vector<std::string>& FrameOutputFormatNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& format : AdapterFormats()) list.push_back(format.name);
    return list;
  }();
  return names;
}

namespace devices {

bool RegisterFrameOutputDevice() {
  // Every format is registered on each call, and the result is always true.
  for (const auto& format : AdapterFormats()) RegisterEngineOutputFormat(format);
  return true;
}

}  // namespace devices
