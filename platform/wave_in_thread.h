#pragma once
// The buffer cycle every wave-in backend shares: buffers wait in the order they were added, a
// callback thread fills the first one from a sound source and returns it with the Data message,
// Reset returns them all, Close ends the thread with the Close message. A source that is lost
// makes the device close by itself. A buffer is returned early when sound is lost after its
// frames, so each buffer tells the frames lost just before it, and when it was recorded.

#include "platform/sound_level_meter.h"
#include "platform/wave_in.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Where the sound comes from: an ALSA PCM, the tone generator, a test's script.
class WaveInSource {
 public:
  virtual ~WaveInSource() = default;
  // Records up to `frames` sample frames into `data`, waiting for them as a real device does.
  // Returns the frames recorded (fewer, even 0, after Interrupt), or -1 when the device is lost.
  virtual long Read(uint8_t* data, long frames) = 0;
  // Makes the current Read, or else the next one, return at once; later Reads wait normally.
  virtual void Interrupt() = 0;
  // Recording stops; the next Read starts afresh.
  virtual void Stop() = 0;
  // Sample frames lost to an overrun since the last call. A Read that loses sound returns right
  // after the loss, so the loss lies after the frames it returned.
  virtual uint32_t TakeLostFrames() { return 0; }
  // Monotonic time of the last frame read, in microseconds; 0 when the source keeps no time.
  virtual int64_t CaptureClockUs();
  // Whether the source feeds the level meters itself (platform/sound_level_meter.h); else what
  // it reads is measured as one source.
  virtual bool MeasuresItself() const { return false; }
};

class ThreadedWaveIn : public IWaveIn {
 public:
  ThreadedWaveIn(const WAVEFORMATEX& format, WaveInCallback callback,
                 std::unique_ptr<WaveInSource> source);
  ~ThreadedWaveIn() override;

  MMRESULT PrepareHeader(WAVEHDR* header) override;
  MMRESULT AddBuffer(WAVEHDR* header) override;
  MMRESULT Start() override;
  MMRESULT Reset() override;
  MMRESULT Close() override;

 private:
  void Run();
  void ReturnAllBuffers(std::unique_lock<std::mutex>& lock);

  const uint16_t blockAlign_;
  const WaveInCallback callback_;
  const std::unique_ptr<WaveInSource> source_;
  std::optional<SoundLevelAccumulator> level_;  // the callback thread's own

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<WAVEHDR*> buffers_;
  bool started_ = false;
  bool resetRequested_ = false;
  bool closeRequested_ = false;
  bool closed_ = false;  // the thread has sent the Close message
  uint32_t lostBeforeNext_ = 0;  // frames lost after the sound of the buffer returned last
  std::thread thread_;
};
