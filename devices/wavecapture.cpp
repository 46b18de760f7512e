/*
 * Captures PCM sound from a wave input device and delivers it as packets. wave_read_header checks
 * the options and creates the packet queue. OpenWaveIn then allocates two buffers, prepares them,
 * hands both to the device and starts it. The device's callback thread runs OnWaveInMessage, which
 * either recycles a buffer or passes its sound through the SoundTimeline into the queue, stamped
 * with microsecond timestamps from the running sample count. wave_read_packet takes packets from
 * the queue. The shared Started and Stopped flags tell the callback when sound may be queued, and
 * tell both threads when delivery has ended.
 */
#include "devices/wavecapture.h"

#include "devices/capture_input_format.h"
#include "devices/capture_packet_queue.h"
#include "devices/device_input_name.h"
#include "devices/register_devices.h"
#include "devices/sound_timeline.h"
#include "platform/platform_services.h"
#include "platform/wave_in_pause_flag.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include <atomic>
#include <chrono>
#include <climits>
#include <cstddef>
#include <new>
#include <vector>

namespace {

constexpr int DefaultBufferSize = 4096;
// How long one wait in wave_read_packet lasts before the call returns EAGAIN.
constexpr std::chrono::milliseconds SoundReadWait{1000};

WaveCaptureContext* SoundRecord(AVFormatContext* context) {
  return static_cast<WaveCaptureContext*>(context->priv_data);
}

// These flags and LogContext are shared with the callback thread, so each access goes through
// atomic_ref. Started is set only by the reader; Stopped is set by either thread.
std::atomic_ref<int> Started(WaveCaptureContext* record) { return std::atomic_ref(record->Started); }
std::atomic_ref<int> Stopped(WaveCaptureContext* record) { return std::atomic_ref(record->Stopped); }
AVFormatContext* LogContext(WaveCaptureContext* record) {
  return std::atomic_ref(record->LogContext).load();
}

// Error texts are data, never a format string.
void LogWaveError(WaveCaptureContext* record, MMRESULT code) {
  av_log(LogContext(record), AV_LOG_ERROR, "%s\n", WaveErrorText(code).c_str());
}

// The device stops delivering; a waiting reader wakes and sees the end.
void GiveUp(WaveCaptureContext* record) {
  // Stopped also makes OnWaveInMessage ignore every later message. The event wakes a reader
  // blocked in WaitForEvent, which then finds the queue empty and returns AVERROR_EOF.
  Stopped(record).store(1);
  record->PacketQueue->SetEvent();
}

bool AddNextBuffer(WaveCaptureContext* record) {
  if (!record->WaveInHandle) {
    av_log(LogContext(record), AV_LOG_DEBUG, "WaveHandle is invalid.\n");
    return false;
  }
  // Hands the buffer at CurrentBuffer back and flips the index 0 → 1 → 0, so the two buffers take
  // turns. On failure it gives up, so the device runs dry.
  const MMRESULT result = record->WaveInHandle->AddBuffer(&record->Headers[record->CurrentBuffer]);
  if (result != MMSYSERR_NOERROR) {
    LogWaveError(record, result);
    GiveUp(record);
    return false;
  }
  record->CurrentBuffer = 1 - record->CurrentBuffer;
  return true;
}

bool PauseRequested(const WaveCaptureContext* record) {
  // A pause_pointer of 0 means no pause flag; a flag whose state cannot be read counts as not
  // paused.
  return record->pause_pointer != 0 && WaveInPausedAt(record->pause_pointer).value_or(false);
}

void QueueRecordedSound(WaveCaptureContext* record, const WAVEHDR& header) {
  if (header.FramesLost > 0) {
    av_log(LogContext(record), AV_LOG_WARNING, "waveIn overrun: %u sample frames lost, filled with silence\n",
           static_cast<unsigned>(header.FramesLost));
  }
  // Place returns the bytes to queue, with lost frames filled with silence as logged above, so the
  // result can be longer than dwBytesRecorded.
  const std::vector<uint8_t> sound =
      record->Timeline->Place(header.lpData, header.dwBytesRecorded, header.FramesLost, header.CaptureTimeUs);
  const auto bytes = static_cast<int>(sound.size());
  const int64_t samples = bytes / record->WaveFormat.nBlockAlign;
  const AVRational microseconds{1, 1000000};
  const AVRational sampleTime{1, record->sample_rate};
  // Timestamps come from the running sample count rather than from summed durations, so rounding
  // never piles up. Example: at 44100 Hz with 1024 samples per packet, 1024 and 2048 samples
  // rescale to 23220 and 46440 µs. The pts are then 0, 23220, 46440, each with a duration of
  // 23220.
  const int64_t pts = av_rescale_q(record->RecordedSamples, sampleTime, microseconds);
  const int64_t duration = av_rescale_q(record->RecordedSamples + samples, sampleTime, microseconds) - pts;

  switch (record->PacketQueue->Append(sound.data(), bytes, pts, duration)) {
    case CapturePacketQueue::AppendResult::Appended:
      // The count grows only for appended sound, so a failed append leaves the next pts unchanged.
      record->RecordedSamples += samples;
      AddNextBuffer(record);
      return;
    case CapturePacketQueue::AppendResult::NodeAllocationFailed:
      av_log(LogContext(record), AV_LOG_ERROR, "av_mallocz() error\n");
      break;
    case CapturePacketQueue::AppendResult::PacketAllocationFailed:
      av_log(LogContext(record), AV_LOG_ERROR, "av_new_packet() error\n");
      break;
  }
  // Out of memory: the device gets no buffer back and so stops delivering.
  GiveUp(record);
}

void OnWaveInMessage(WaveCaptureContext* record, WaveInMessage message, WAVEHDR* header) {
  // Once stopped, every message is ignored, including the buffers the device returns when CleanUp
  // resets it.
  if (Stopped(record).load()) return;
  switch (message) {
    case WaveInMessage::Open:
      av_log(LogContext(record), AV_LOG_INFO, "waveIn device opened.\n");
      return;
    case WaveInMessage::Close:
      av_log(LogContext(record), AV_LOG_INFO, "waveIn device closed.\n");
      GiveUp(record);
      return;
    case WaveInMessage::Data:
      // A buffer with no bytes and no lost frames carries no sound and simply goes back to the
      // device.
      if (header->dwBytesRecorded == 0 && header->FramesLost == 0) {
        AddNextBuffer(record);
      } else if (!Started(record).load()) {
        av_log(LogContext(record), AV_LOG_DEBUG, "not started, skip wave data %d bytes\n",
               static_cast<int>(header->dwBytesRecorded));
        record->Timeline->Restart();
        AddNextBuffer(record);
      } else if (PauseRequested(record)) {
        record->Timeline->Restart();
        AddNextBuffer(record);
      } else {
        QueueRecordedSound(record, *header);
      }
      return;
  }
}

bool AllocateBuffers(WaveCaptureContext* record) {
  const int blockAlign = record->WaveFormat.nBlockAlign;
  // Buffers hold whole sample frames: a bufsize of 4098 with 4-byte blocks gives 4096. A bufsize
  // below one block gives 0, which fails the allocation.
  const int length = record->bufsize - record->bufsize % blockAlign;
  for (int i = 0; i < 2; ++i) {
    // Each header starts zeroed, and each buffer is zero-filled.
    record->Headers[i] = WAVEHDR{};
    record->Buffers[i] = length > 0 ? static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(length))) : nullptr;
    if (!record->Buffers[i]) {
      av_log(LogContext(record), AV_LOG_ERROR, "Error allocating wave buffer memory.\n");
      return false;
    }
    record->Headers[i].lpData = record->Buffers[i];
    record->Headers[i].dwBufferLength = static_cast<uint32_t>(length);
  }
  return true;
}

bool OpenWaveIn(WaveCaptureContext* record) {
  IWaveInSystem& system = Platform().WaveIn();
  if (system.DeviceCount() <= 0) {
    av_log(LogContext(record), AV_LOG_ERROR, "No wave audio recording devices found.\n");
    return false;
  }

  WAVEFORMATEX& format = record->WaveFormat;
  format = WAVEFORMATEX{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = static_cast<uint16_t>(record->channels);
  format.nSamplesPerSec = static_cast<uint32_t>(record->sample_rate);
  format.wBitsPerSample = static_cast<uint16_t>(record->BitsPerSample);
  format.cbSize = 0;
  // Bytes per sample frame: 16 bits × 2 channels / 8 = 4, or 8 bits × 1 channel / 8 = 1. The
  // average rate then follows as 44100 × 4 = 176400 bytes per second.
  format.nBlockAlign = static_cast<uint16_t>(record->BitsPerSample * record->channels / 8);
  if (format.nBlockAlign == 0) format.nBlockAlign = 1;
  format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;

  if (!AllocateBuffers(record)) return false;
  record->Timeline = new (std::nothrow)
      SoundTimeline(record->sample_rate, format.nBlockAlign, record->BitsPerSample == 8 ? 0x80 : 0);
  if (!record->Timeline) return false;

  // The format is queried before opening, so an unsupported one is reported with the device's own
  // error text.
  MMRESULT result = system.QueryFormat(record->DeviceId, format);
  if (result != MMSYSERR_NOERROR) {
    LogWaveError(record, result);
    return false;
  }
  std::unique_ptr<IWaveIn> device;
  result = system.Open(record->DeviceId, format,
                       [record](WaveInMessage message, WAVEHDR* header) {
                         OnWaveInMessage(record, message, header);
                       },
                       &device);
  if (result != MMSYSERR_NOERROR) {
    LogWaveError(record, result);
    return false;
  }
  // The record owns the device from here on; CleanUp resets, closes and deletes it.
  record->WaveInHandle = device.release();

  for (WAVEHDR& header : record->Headers) {
    result = record->WaveInHandle->PrepareHeader(&header);
    if (result != MMSYSERR_NOERROR) {
      LogWaveError(record, result);
      return false;
    }
  }
  // Both buffers go to the device before it starts: once it runs, CurrentBuffer belongs to the
  // callback thread.
  record->CurrentBuffer = 0;
  // Two calls, one per buffer, leave CurrentBuffer back at 0 before Start.
  if (!AddNextBuffer(record) || !AddNextBuffer(record)) return false;
  result = record->WaveInHandle->Start();
  if (result != MMSYSERR_NOERROR) {
    LogWaveError(record, result);
    return false;
  }
  return true;
}

void CleanUp(WaveCaptureContext* record) {
  // Cleared first, so a callback still running logs to no context instead of the one being closed.
  std::atomic_ref(record->LogContext).store(nullptr);
  // From here on the callback ignores everything, including the buffers the reset returns.
  Stopped(record).store(1);
  // Each pointer is nulled after release, so a second CleanUp only repeats the flag stores.
  if (record->WaveInHandle) {
    record->WaveInHandle->Reset();
    record->WaveInHandle->Close();
    delete record->WaveInHandle;
    record->WaveInHandle = nullptr;
  }
  delete record->PacketQueue;
  record->PacketQueue = nullptr;
  delete record->Timeline;
  record->Timeline = nullptr;
  for (uint8_t*& buffer : record->Buffers) av_freep(&buffer);
}

// Reads the sample format option into the record; false for anything but u8 and s16.
bool ChooseSampleFormat(AVFormatContext* context, WaveCaptureContext* record) {
  AVSampleFormat format = AV_SAMPLE_FMT_S16;
  // With no option set the format is s16. An unknown name gives AV_SAMPLE_FMT_NONE and is
  // rejected, as are planar forms such as s16p.
  if (record->sample_fmt) format = av_get_sample_fmt(record->sample_fmt);
  if (format == AV_SAMPLE_FMT_U8) {
    record->BitsPerSample = 8;
    record->CodecId = AV_CODEC_ID_PCM_U8;
  } else if (format == AV_SAMPLE_FMT_S16) {
    record->BitsPerSample = 16;
    record->CodecId = AV_CODEC_ID_PCM_S16LE;
  } else {
    av_log(context, AV_LOG_ERROR, "Invalid sample format: \"%s\", it should be u8 or s16\n",
           record->sample_fmt);
    return false;
  }
  record->SampleFormat = format;
  return true;
}

void DescribeStream(AVFormatContext* context, WaveCaptureContext* record, AVStream* stream) {
  AVCodecParameters* codec = stream->codecpar;
  codec->codec_type = AVMEDIA_TYPE_AUDIO;
  codec->codec_id = static_cast<AVCodecID>(record->CodecId);
  // The default layout for the channel count, such as stereo for 2.
  av_channel_layout_default(&codec->ch_layout, record->channels);
  codec->sample_rate = record->sample_rate;
  codec->block_align = record->WaveFormat.nBlockAlign;
  codec->format = record->SampleFormat;
  // 44100 × 2 × 16 = 1411200 bits per second.
  codec->bit_rate = static_cast<int64_t>(record->sample_rate) * record->channels * record->BitsPerSample;
  codec->frame_size = record->FrameSize;
  codec->bits_per_coded_sample = record->BitsPerSample;
  // Sound packets need no parser.
  context->flags |= AVFMT_FLAG_NOPARSE;
  context->probesize = 0;
  // The stream's clock counts microseconds.
  stream->time_base = AVRational{1, 1000000};
  // The pts are 64-bit microsecond counts derived from RecordedSamples.
  stream->pts_wrap_bits = 64;
}

// Defaults: 44100 Hz, 2 channels, s16 and 4096-byte buffers.
const AVOption WaveCaptureOptions[] = {
    {"sample_rate", "set audio sampling rate (in Hz)", offsetof(WaveCaptureContext, sample_rate),
     AV_OPT_TYPE_INT, {.i64 = 44100}, 0, INT_MAX, AV_OPT_FLAG_DECODING_PARAM},
    {"channels", "set number of audio channels", offsetof(WaveCaptureContext, channels),
     AV_OPT_TYPE_INT, {.i64 = 2}, 0, INT_MAX, AV_OPT_FLAG_DECODING_PARAM},
    {"sample_fmt", "set sample format", offsetof(WaveCaptureContext, sample_fmt),
     AV_OPT_TYPE_STRING, {.str = "s16"}, 0, 0, AV_OPT_FLAG_DECODING_PARAM},
    {"bufsize", "waveIn buffer size", offsetof(WaveCaptureContext, bufsize), AV_OPT_TYPE_INT,
     {.i64 = DefaultBufferSize}, 0, INT_MAX, AV_OPT_FLAG_DECODING_PARAM},
    // An address: 64 bits wide so that it can hold one on a 64-bit system.
    {"pause_pointer", "integer value of pause flag pointer", offsetof(WaveCaptureContext, pause_pointer),
     AV_OPT_TYPE_INT64, {.i64 = 0}, static_cast<double>(INT64_MIN), static_cast<double>(INT64_MAX),
     AV_OPT_FLAG_DECODING_PARAM},
    {nullptr},
};

}  // namespace

const AVClass WaveCaptureClass = {
    .class_name = "WaveCaptureFormat",
    .item_name = av_default_item_name,
    .option = WaveCaptureOptions,
    .version = LIBAVUTIL_VERSION_INT,
    .category = AV_CLASS_CATEGORY_DEVICE_AUDIO_INPUT,
};

std::string WaveErrorText(MMRESULT code) { return WaveInErrorText(code); }

int wave_read_header(AVFormatContext* context) {
  WaveCaptureContext* record = SoundRecord(context);
  // Stored first, so the helpers and the callback log against this context until CleanUp clears
  // it.
  std::atomic_ref(record->LogContext).store(context);
  record->FrameSize = WaveFrameSize;

  const std::string fileName = DeviceInputName(context);
  // A name that is not a number is rejected here, not mapped to device 0.
  const std::optional<int> deviceId = ParseDeviceNumber(fileName);
  if (!deviceId) {
    av_log(context, AV_LOG_ERROR, "Invalid device identifier: \"%s\"\n", fileName.c_str());
    return AVERROR(EINVAL);
  }
  record->DeviceId = *deviceId;
  if (!ChooseSampleFormat(context, record)) return AVERROR(EINVAL);
  // A zero or negative bufsize falls back to the default.
  if (record->bufsize <= 0) record->bufsize = DefaultBufferSize;
  if (record->sample_rate <= 0) {
    av_log(context, AV_LOG_ERROR, "Invalid sample rate %d\n", record->sample_rate);
    return AVERROR(EINVAL);
  }
  if (record->channels <= 0) {
    av_log(context, AV_LOG_ERROR, "Invalid channels %d\n", record->channels);
    return AVERROR(EINVAL);
  }
  // A nonzero pause_pointer must name a live pause flag before the callback reads it.
  if (record->pause_pointer != 0 && !IsLiveWaveInPauseFlag(record->pause_pointer)) {
    av_log(context, AV_LOG_ERROR, "Invalid pause_pointer %lld, it is not a pause flag\n",
           static_cast<long long>(record->pause_pointer));
    return AVERROR(EINVAL);
  }

  // The queue must exist before OpenWaveIn, because the callback and the failure path of
  // AddNextBuffer signal through it.
  record->PacketQueue = new (std::nothrow) CapturePacketQueue;
  if (!record->PacketQueue) {
    av_log(context, AV_LOG_ERROR, "Could not create Mutex.\n");
    CleanUp(record);
    return AVERROR(EIO);
  }
  // On any failure CleanUp undoes whatever OpenWaveIn had finished.
  if (!OpenWaveIn(record)) {
    CleanUp(record);
    return AVERROR(EIO);
  }
  AVStream* stream = avformat_new_stream(context, nullptr);
  if (!stream) {
    av_log(context, AV_LOG_ERROR, "Cannot add stream.\n");
    CleanUp(record);
    return AVERROR(ENOMEM);
  }
  stream->id = 0;
  DescribeStream(context, record, stream);
  av_log(context, AV_LOG_INFO, "ready for recording...\n");
  return 0;
}

int wave_read_packet(AVFormatContext* context, AVPacket* packet) {
  WaveCaptureContext* record = SoundRecord(context);
  // Every call sets Started; only the first changes anything, letting the callback begin queueing.
  Started(record).store(1);
  CapturePacketQueue* queue = record->PacketQueue;
  // After close the queue is gone, and reads report the end.
  if (!queue) return AVERROR_EOF;
  for (;;) {
    // What was recorded before the device stopped is still delivered, then the end.
    if (queue->TakeFirst(packet)) return packet->size;
    if (Stopped(record).load()) return AVERROR_EOF;
    // In non-blocking mode an empty queue returns at once instead of waiting.
    if (context->flags & AVFMT_FLAG_NONBLOCK) {
      av_log(context, AV_LOG_DEBUG, "non-block, need read again\n");
      return AVERROR(EAGAIN);
    }
    // A signalled event loops back for another try; a full SoundReadWait with no event returns
    // EAGAIN.
    if (!queue->WaitForEvent(SoundReadWait)) {
      av_log(context, AV_LOG_DEBUG, "wait timeout, need read again\n");
      return AVERROR(EAGAIN);
    }
  }
}

int wave_read_close(AVFormatContext* context) {
  CleanUp(SoundRecord(context));
  return 0;
}

namespace devices {

// Registers the input with its three callbacks and always returns true.
bool RegisterWaveCaptureDevice() {
  RegisterCaptureInputFormat<WaveCaptureContext>("wavecapture", "Wave capture using waveIn functions",
                                                 &WaveCaptureClass, wave_read_header,
                                                 wave_read_packet, wave_read_close);
  return true;
}

}  // namespace devices
