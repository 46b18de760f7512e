#pragma once
// Sound capture devices in the wave-in manner: a device is opened by number with a PCM format,
// the caller hands it buffers, and a callback thread of the device reports the open, every
// filled buffer (in the order the buffers were added) and the close. Device -1 is the default
// recording device; device N is position N of the device catalog's audio list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

using MMRESULT = uint32_t;
constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT WAVERR_BADFORMAT = 32;
constexpr MMRESULT WAVERR_STILLPLAYING = 33;
constexpr MMRESULT WAVERR_UNPREPARED = 34;

constexpr int WAVE_MAPPER = -1;
constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The PCM format of a device, with the fields of the Windows WAVEFORMATEX.
struct WAVEFORMATEX {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

// One buffer lent to the device. dwBufferLength is a whole number of sample frames.
struct WAVEHDR {
  uint8_t* lpData = nullptr;
  uint32_t dwBufferLength = 0;
  uint32_t dwBytesRecorded = 0;
  bool Prepared = false;
  // Sample frames the device lost (an overrun) just before this buffer's sound.
  uint32_t FramesLost = 0;
  // Monotonic time, in microseconds, at which the buffer's last frame was recorded; 0 when the
  // device has no clock to tell.
  int64_t CaptureTimeUs = 0;
};

enum class WaveInMessage { Open, Close, Data };

// Runs on the device's callback thread. For Data, `header` is the returned buffer; the callback
// may hand buffers back (AddBuffer) from inside the call.
using WaveInCallback = std::function<void(WaveInMessage message, WAVEHDR* header)>;

// An open device. Destroying it closes it if Close has not run.
class IWaveIn {
 public:
  virtual ~IWaveIn() = default;
  virtual MMRESULT PrepareHeader(WAVEHDR* header) = 0;
  virtual MMRESULT AddBuffer(WAVEHDR* header) = 0;
  virtual MMRESULT Start() = 0;
  // Stops recording and returns every added buffer through the callback, in order.
  virtual MMRESULT Reset() = 0;
  // Stops the callback thread and sends the Close message.
  virtual MMRESULT Close() = 0;
};

class IWaveInSystem {
 public:
  virtual ~IWaveInSystem() = default;
  virtual int DeviceCount() = 0;
  // Whether the device can record in this format, without opening it for recording.
  virtual MMRESULT QueryFormat(int deviceId, const WAVEFORMATEX& format) = 0;
  virtual MMRESULT Open(int deviceId, const WAVEFORMATEX& format, WaveInCallback callback,
                        std::unique_ptr<IWaveIn>* device) = 0;
};

// A readable English text for a result code.
std::string WaveInErrorText(MMRESULT code);

class PlatformServices;

// The wave-in devices the catalog of `platform` names: device -1 is the test microphone when
// it is on, else ALSA's default PCM; device N is entry N of its audio list (the tone generator
// for the test microphone, ALSA for the others).
class CatalogWaveInSystem : public IWaveInSystem {
 public:
  explicit CatalogWaveInSystem(PlatformServices& platform) : platform_(platform) {}
  int DeviceCount() override;
  MMRESULT QueryFormat(int deviceId, const WAVEFORMATEX& format) override;
  MMRESULT Open(int deviceId, const WAVEFORMATEX& format, WaveInCallback callback,
                std::unique_ptr<IWaveIn>* device) override;

 private:
  PlatformServices& platform_;
};
