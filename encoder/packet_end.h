#pragma once
// Cuts a packet's duration so that it ends at `end` at the latest (both in the packet's time
// base; AV_NOPTS_VALUE: no end). A sound encoder pads its last frame to a full frame, and that
// padding is no sound of the recording.

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

#include <algorithm>
#include <cstdint>

inline void EndPacketBy(AVPacket* packet, int64_t end) {
  if (end != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE && packet->pts + packet->duration > end)
    packet->duration = std::max<int64_t>(0, end - packet->pts);
}
