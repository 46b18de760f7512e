#pragma once
// The "wavecapture" input: PCM sound from a wave-in device (platform/wave_in.h) recorded into two
// alternating buffers, each filled buffer one packet. The input name is the device number (-1 the
// default device); options "sample_rate", "channels", "sample_fmt", "bufsize", "pause_pointer".

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/wave_in.h"

#include <cstdint>
#include <string>

class CapturePacketQueue;
class SoundTimeline;

// The format's private record; the engine allocates it zero-filled.
struct WaveCaptureContext {
  const AVClass* klass;
  int DeviceId;
  int sample_rate;
  int channels;
  int BitsPerSample;
  int SampleFormat;  // AVSampleFormat
  int CodecId;       // AVCodecID
  int bufsize;
  int FrameSize;
  WAVEFORMATEX WaveFormat;
  IWaveIn* WaveInHandle;  // owned; null when the device is not open
  WAVEHDR Headers[2];
  uint8_t* Buffers[2];
  int CurrentBuffer;      // the buffer handed to the device next, also the next to come back
  int Started;            // set by the first read; before it, sound is discarded (atomic)
  int Stopped;            // set once the device is stopping, closed or broken (atomic)
  int64_t pause_pointer;  // address of a live WaveInPauseFlag, or 0
  CapturePacketQueue* PacketQueue;  // the queue with its mutex and event
  char* sample_fmt;
  AVFormatContext* LogContext;  // for messages from the callback thread; null after clean-up
  int64_t RecordedSamples;      // sample frames queued so far: the next packet's time
  SoundTimeline* Timeline;      // fills overruns and keeps the sound on the capture clock
};

constexpr int WaveFrameSize = 4096;

// The text for a wave-in result code.
std::string WaveErrorText(MMRESULT code);

// The callbacks of the format, public for tests that drive a context directly.
int wave_read_header(AVFormatContext* context);
int wave_read_packet(AVFormatContext* context, AVPacket* packet);
int wave_read_close(AVFormatContext* context);
extern const AVClass WaveCaptureClass;
