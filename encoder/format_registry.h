#pragma once
// The engine's own input and output formats, looked up by -f name before libavformat's.
// A callback receives a real AVFormatContext whose priv_data is a zero-filled record of
// privDataSize bytes with privClass set as its first member and the options applied.

extern "C" {
#include <libavformat/avformat.h>
}

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct EngineInputFormat {
  std::string name;
  std::string longName;
  int privDataSize = 0;
  const AVClass* privClass = nullptr;  // the record's first member must be an AVClass pointer
  int flags = 0;                       // AVFMT_NOFILE ...
  int (*read_header)(AVFormatContext*) = nullptr;
  int (*read_packet)(AVFormatContext*, AVPacket*) = nullptr;
  int (*read_close)(AVFormatContext*) = nullptr;
};

struct EngineOutputFormat {
  std::string name;
  std::string longName;
  std::string mimeType;
  std::string extensions;
  AVCodecID videoCodec = AV_CODEC_ID_NONE;
  AVCodecID audioCodec = AV_CODEC_ID_NONE;
  int privDataSize = 0;
  const AVClass* privClass = nullptr;
  int flags = 0;  // AVFMT_NOFILE | AVFMT_NOTIMESTAMPS ...
  int (*write_header)(AVFormatContext*) = nullptr;
  int (*write_packet)(AVFormatContext*, AVPacket*) = nullptr;
  int (*write_trailer)(AVFormatContext*) = nullptr;
  // Whether anything takes the packets now; null: always. While nothing does, the task
  // encodes nothing for the output.
  bool (*takes_packets)(AVFormatContext*) = nullptr;
};

// A format name that stands for inputs of other formats (the camera by name): it turns the input
// name and the size and rate asked of it (-s, -r; empty when not given) into the format, name and
// format options that open it, or tells why it cannot.
struct InputRedirect {
  std::string formatName;
  std::string url;
  std::vector<std::pair<std::string, std::string>> options;  // negotiated: they replace -s and -r
  std::string error;  // not empty when nothing answers to the name
};
struct InputRequest {
  std::string name;
  std::string videoSize;
  std::string frameRate;
};
using EngineInputRedirect = InputRedirect (*)(const InputRequest& request);

// Who a camera is, to know it again when it comes back after it was lost, under whatever node:
// where it is plugged in, and its name.
struct CameraIdentity {
  std::string busInfo;
  std::string cardName;
  bool hasNode = false;  // a V4L2 node, whose coming back the nodes' watch tells
};
// How the inputs of a camera format find their camera again.
struct EngineCameraLocator {
  // The camera the input name opens now; nothing when none does.
  std::optional<CameraIdentity> (*identify)(const std::string& inputName) = nullptr;
  // The input name that opens that camera now; nothing while it is away (another camera in its
  // place is not it).
  std::optional<std::string> (*find)(const CameraIdentity& camera) = nullptr;
};

// A context for one of the engine's own formats: its url, and its zero-filled private record with
// the class set and the options at their defaults. Freed with FreeEngineFormatContext.
AVFormatContext* NewEngineFormatContext(int privDataSize, const AVClass* privClass, const std::string& url);
void FreeEngineFormatContext(AVFormatContext** context, const AVClass* privClass);

// Registering a name that is already there keeps the first entry and returns false.
bool RegisterEngineInputFormat(const EngineInputFormat& format);
bool RegisterEngineOutputFormat(const EngineOutputFormat& format);
bool RegisterEngineInputRedirect(const std::string& name, EngineInputRedirect redirect);
const EngineInputFormat* FindEngineInputFormat(const std::string& name);
EngineInputRedirect FindEngineInputRedirect(const std::string& name);  // null when unknown
bool RegisterEngineCameraLocator(const std::string& formatName, EngineCameraLocator locator);
std::optional<EngineCameraLocator> FindEngineCameraLocator(const std::string& formatName);
const EngineOutputFormat* FindEngineOutputFormat(const std::string& name);
std::vector<std::string> EngineOutputFormatNames();  // in registration order
