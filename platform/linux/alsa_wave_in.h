#pragma once
// An ALSA capture PCM as a wave-in sound source: interleaved PCM in the exact format asked for,
// read without blocking the caller's interrupt (poll on the PCM and an eventfd). An overrun is
// recovered, and the frames it lost are reported.

#include "platform/wave_in_thread.h"

#include <memory>
#include <string>

typedef struct _snd_pcm snd_pcm_t;

class AlsaSource : public WaveInSource {
 public:
  // Whether the PCM can be opened for recording at all.
  static bool CanCapture(const std::string& pcmName);
  // Whether the PCM can record in this format; opens the PCM only for the question.
  static MMRESULT QueryFormat(const std::string& pcmName, const WAVEFORMATEX& format);
  // Opens and configures the PCM; the result code says why when it fails.
  static MMRESULT Open(const std::string& pcmName, const WAVEFORMATEX& format,
                       std::unique_ptr<AlsaSource>* source);

  ~AlsaSource() override;
  long Read(uint8_t* data, long frames) override;
  void Interrupt() override;
  void Stop() override;
  uint32_t TakeLostFrames() override;

 private:
  AlsaSource(snd_pcm_t* pcm, int wakeFd, unsigned rate) : pcm_(pcm), wakeFd_(wakeFd), rate_(rate) {}
  bool TakeInterrupt();
  bool WaitForSound();
  uint32_t FramesLostInOverrun();

  snd_pcm_t* pcm_;
  int wakeFd_;
  unsigned rate_;
  uint32_t lostFrames_ = 0;  // only the reading thread touches it
};
