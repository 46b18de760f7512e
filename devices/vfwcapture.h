#pragma once
// The "vfwcapture" input: frames of a capture driver (platform/capture_driver.h), one packet per
// frame, handed from the driver's thread to the reader through a packet queue. The input name is
// the driver index; options "video_size" and "framerate".

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

class CapturePacketQueue;
class TVFWCapture;
struct VfwCaptureWindow;

// The format's private record; the engine allocates it zero-filled.
struct VfwCaptureContext {
  const AVClass* klass;
  VfwCaptureWindow* CaptureWindow;  // read by the frame callback: null refuses frames
  CapturePacketQueue* PacketQueue;  // the queue with its mutex and event; null until created
  uint32_t BufferedBytes;           // payload bytes queued; read without the lock, so atomic
  uint32_t FrameNumber;             // frames offered, dropped ones included (callback thread)
  char* video_size;
  char* framerate;
  TVFWCapture* WindowOwner;
};

constexpr int ConnectAttempts = 10;
constexpr int MaxVfwDrivers = 10;

// Logs every installed driver as "VFW Driver device #<index> <name> <version>" at `level`.
void LogVfwDrivers(int level);
// How many of the driver indexes 0 to 9 describe a driver.
int CountVfwDrivers();

// The callbacks of the format, public for tests that drive a context directly.
int vfw_read_header(AVFormatContext* context);
int vfw_read_packet(AVFormatContext* context, AVPacket* packet);
int vfw_read_close(AVFormatContext* context);
extern const AVClass VfwCaptureClass;
