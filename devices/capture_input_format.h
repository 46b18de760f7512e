#pragma once
// Registration of a capture device as one of the engine's input formats.

#include "encoder/format_registry.h"

// Registers the device under `name` unless that name is registered already; the record is
// allocated zero-filled with `klass` as its first member.
template <typename Record>
void RegisterCaptureInputFormat(const char* name, const char* longName, const AVClass* klass,
                                int (*readHeader)(AVFormatContext*),
                                int (*readPacket)(AVFormatContext*, AVPacket*),
                                int (*readClose)(AVFormatContext*)) {
  EngineInputFormat format;
  format.name = name;
  format.longName = longName;
  format.privDataSize = sizeof(Record);
  format.privClass = klass;
  format.flags = AVFMT_NOFILE;
  format.read_header = readHeader;
  format.read_packet = readPacket;
  format.read_close = readClose;
  RegisterEngineInputFormat(format);
}
