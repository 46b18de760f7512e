#pragma once
// An in-process output: a session whose output format is one of rawh263 ... rawrgb and whose
// output file name is the adapter's identity hands its header, packets and trailer to the
// adapter's events instead of writing a file. Only adapters alive in this process can be named.

#include <cstdint>
#include <functional>
#include <string>

struct AVFormatContext;
struct AVPacket;
class TFrameOutputAdapter;

// The output formats' private record, allocated zero-filled per session by the engine.
struct TOutputFrameInfo {
  AVFormatContext* FormatContext;
  int32_t PixelFormat;   // of the first stream at header time
  int32_t Width;
  int32_t Height;
  int32_t PacketCount;   // raised by one before each OnWriteFrame, so 1 during the first
  AVPacket* Packet;      // valid only during OnWriteFrame
  TFrameOutputAdapter* Adapter;
};
using POutputFrameInfo = TOutputFrameInfo*;

using TNotifyEvent = std::function<void(TFrameOutputAdapter* Sender)>;
using TWriteFrameEvent =
    std::function<void(TFrameOutputAdapter* Sender, POutputFrameInfo AFrameInfo)>;

class TFrameOutputAdapter {
 public:
  TFrameOutputAdapter();
  ~TFrameOutputAdapter();
  TFrameOutputAdapter(const TFrameOutputAdapter&) = delete;
  TFrameOutputAdapter& operator=(const TFrameOutputAdapter&) = delete;

  // The text to pass as the output file name: the adapter's address in decimal.
  std::string IdentityText() const;

  // The record of the session writing to this adapter, from its header until its trailer.
  POutputFrameInfo FrameInfo = nullptr;

  // Raised on the session's worker thread; an unassigned event is not raised.
  TNotifyEvent OnWriteHeader;
  TWriteFrameEvent OnWriteFrame;
  TNotifyEvent OnWriteClose;
};

// The adapter alive in this process whose identity is `identity`, else null. A negative value
// also names the adapter whose address is its 32-bit two's complement.
TFrameOutputAdapter* FindLiveFrameOutputAdapter(std::intptr_t identity);
