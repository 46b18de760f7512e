/*
 * Wraps an ALSA capture PCM, opened non-blocking, as a wave-in source. Open checks for 8- or
 * 16-bit PCM, tests the format against the device, sets buffer and period times, prepares the PCM
 * and creates the eventfd that Interrupt writes to. Read starts the PCM when needed and loops on
 * snd_pcm_readi, waiting in WaitForSound on the PCM descriptors and the eventfd together, so
 * another thread's Interrupt ends a read early. An overrun is recovered, and its dropped frames
 * are estimated and held for TakeLostFrames.
 */
#include "platform/linux/alsa_wave_in.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace {

// Half a second of ALSA buffer rides out a busy reader without an overrun.
constexpr unsigned BufferMicroseconds = 500000;
// At 44100 Hz these ask for about 22050 buffer frames and 882 period frames; the _near setters may
// settle elsewhere, unchecked.
constexpr unsigned PeriodMicroseconds = 20000;

snd_pcm_format_t PcmFormat(const WAVEFORMATEX& format) {
  return format.wBitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
}

bool FormatIsPcm(const WAVEFORMATEX& format) {
  return format.wFormatTag == WAVE_FORMAT_PCM &&
         (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nChannels > 0 &&
         format.nSamplesPerSec > 0;
}

MMRESULT OpenPcm(const std::string& pcmName, snd_pcm_t** pcm) {
  // Non-blocking, so Read sees -EAGAIN rather than blocking; any failure other than EBUSY or
  // ENOMEM reads as a bad device.
  const int error = snd_pcm_open(pcm, pcmName.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
  if (error == 0) return MMSYSERR_NOERROR;
  if (error == -EBUSY) return MMSYSERR_ALLOCATED;
  if (error == -ENOMEM) return MMSYSERR_NOMEM;
  return MMSYSERR_BADDEVICEID;
}

// Applies the format (and, when `configure`, the buffer sizes) to the PCM's hardware parameters.
MMRESULT ApplyFormat(snd_pcm_t* pcm, const WAVEFORMATEX& format, bool configure) {
  snd_pcm_hw_params_t* params;
  snd_pcm_hw_params_alloca(&params);
  if (snd_pcm_hw_params_any(pcm, params) < 0) return MMSYSERR_ERROR;
  // Each test checks one value against the full configuration space without narrowing it, so a
  // format can pass all four and still fail the combined set calls below, also reported as a bad
  // format.
  if (snd_pcm_hw_params_test_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_test_format(pcm, params, PcmFormat(format)) < 0 ||
      snd_pcm_hw_params_test_channels(pcm, params, format.nChannels) < 0 ||
      snd_pcm_hw_params_test_rate(pcm, params, format.nSamplesPerSec, 0) < 0) {
    return WAVERR_BADFORMAT;
  }
  if (!configure) return MMSYSERR_NOERROR;
  unsigned bufferTime = BufferMicroseconds, periodTime = PeriodMicroseconds;
  if (snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
      snd_pcm_hw_params_set_format(pcm, params, PcmFormat(format)) < 0 ||
      snd_pcm_hw_params_set_channels(pcm, params, format.nChannels) < 0 ||
      snd_pcm_hw_params_set_rate(pcm, params, format.nSamplesPerSec, 0) < 0) {
    return WAVERR_BADFORMAT;
  }
  // A time the device cannot come near is not an error here; only the final install can fail.
  snd_pcm_hw_params_set_buffer_time_near(pcm, params, &bufferTime, nullptr);
  snd_pcm_hw_params_set_period_time_near(pcm, params, &periodTime, nullptr);
  return snd_pcm_hw_params(pcm, params) < 0 ? MMSYSERR_ERROR : MMSYSERR_NOERROR;
}

}  // namespace

bool AlsaSource::CanCapture(const std::string& pcmName) {
  snd_pcm_t* pcm = nullptr;
  if (OpenPcm(pcmName, &pcm) != MMSYSERR_NOERROR) return false;
  snd_pcm_close(pcm);
  return true;
}

MMRESULT AlsaSource::QueryFormat(const std::string& pcmName, const WAVEFORMATEX& format) {
  if (!FormatIsPcm(format)) return WAVERR_BADFORMAT;
  snd_pcm_t* pcm = nullptr;
  const MMRESULT opened = OpenPcm(pcmName, &pcm);
  if (opened != MMSYSERR_NOERROR) return opened;
  const MMRESULT result = ApplyFormat(pcm, format, false);
  snd_pcm_close(pcm);
  return result;
}

MMRESULT AlsaSource::Open(const std::string& pcmName, const WAVEFORMATEX& format,
                          std::unique_ptr<AlsaSource>* source) {
  if (!FormatIsPcm(format)) return WAVERR_BADFORMAT;
  snd_pcm_t* pcm = nullptr;
  const MMRESULT opened = OpenPcm(pcmName, &pcm);
  if (opened != MMSYSERR_NOERROR) return opened;
  MMRESULT result = ApplyFormat(pcm, format, true);
  // From here any failure closes the PCM below; a missing eventfd is reported as lack of memory.
  if (result == MMSYSERR_NOERROR && snd_pcm_prepare(pcm) < 0) result = MMSYSERR_ERROR;
  const int wakeFd = result == MMSYSERR_NOERROR ? eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
  if (result == MMSYSERR_NOERROR && wakeFd < 0) result = MMSYSERR_NOMEM;
  if (result != MMSYSERR_NOERROR) {
    snd_pcm_close(pcm);
    return result;
  }
  source->reset(new AlsaSource(pcm, wakeFd, format.nSamplesPerSec));
  return MMSYSERR_NOERROR;
}

AlsaSource::~AlsaSource() {
  snd_pcm_close(pcm_);
  close(wakeFd_);
}

bool AlsaSource::TakeInterrupt() {
  uint64_t count = 0;
  // Reading the non-blocking eventfd returns and zeroes its whole counter, so several Interrupt
  // calls count as one; with none pending the read fails and this is false.
  return read(wakeFd_, &count, sizeof count) == sizeof count;
}

// Waits until the PCM has sound or an interrupt arrives; false on an interrupt or an error.
bool AlsaSource::WaitForSound() {
  const int pcmFds = snd_pcm_poll_descriptors_count(pcm_);
  if (pcmFds <= 0) return false;
  std::vector<pollfd> fds(static_cast<size_t>(pcmFds) + 1);
  snd_pcm_poll_descriptors(pcm_, fds.data(), static_cast<unsigned>(pcmFds));
  fds.back() = {wakeFd_, POLLIN, 0};
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // The eventfd is left unread here for Read's TakeInterrupt to consume.
    if (fds.back().revents) return false;
    unsigned short events = 0;
    snd_pcm_poll_descriptors_revents(pcm_, fds.data(), static_cast<unsigned>(pcmFds), &events);
    if (events & (POLLERR | POLLNVAL)) return true;  // let the read report the state
    if (events & POLLIN) return true;
  }
}

long AlsaSource::Read(uint8_t* data, long frames) {
  // A prepared capture PCM records nothing until started, as after Open, Stop or recovery.
  if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
  const long frameBytes = snd_pcm_frames_to_bytes(pcm_, 1);
  long done = 0;
  while (done < frames) {
    if (TakeInterrupt()) return done;
    const snd_pcm_sframes_t got =
        snd_pcm_readi(pcm_, data + done * frameBytes, static_cast<snd_pcm_uframes_t>(frames - done));
    if (got > 0) {
      done += got;
    } else if (got == -EAGAIN || got == 0) {
      // On a false wait, an interrupt ends the call with the partial count and anything else gives
      // -1.
      if (!WaitForSound()) {
        if (TakeInterrupt()) return done;
        return -1;
      }
    } else {
      // Measured before snd_pcm_recover prepares the PCM again, while the status still carries the
      // overrun's trigger time.
      const uint32_t lost = got == -EPIPE ? FramesLostInOverrun() : 0;
      if (snd_pcm_recover(pcm_, static_cast<int>(got), 1) < 0) return -1;  // the device is gone
      if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
      if (lost > 0) {
        // What was read so far came before the loss; the caller places the loss after it.
        lostFrames_ += lost;
        return done;
      }
    }
  }
  return done;
}

// An overrun drops the full buffer, and everything recorded from then until the restart.
uint32_t AlsaSource::FramesLostInOverrun() {
  snd_pcm_uframes_t bufferFrames = 0, periodFrames = 0;
  snd_pcm_get_params(pcm_, &bufferFrames, &periodFrames);
  snd_pcm_status_t* status;
  snd_pcm_status_alloca(&status);
  double since = 0;
  if (snd_pcm_status(pcm_, status) == 0) {
    snd_htimestamp_t now, overrun;
    snd_pcm_status_get_htstamp(status, &now);
    snd_pcm_status_get_trigger_htstamp(status, &overrun);
    since = static_cast<double>(now.tv_sec - overrun.tv_sec) + static_cast<double>(now.tv_nsec - overrun.tv_nsec) / 1e9;
    if (!(since > 0 && since < 60)) since = 0;  // a clock that cannot be trusted adds nothing
  }
  // Example: a 22050-frame buffer at 44100 Hz, overrun 0.1 s ago, gives 22050 + 4410 = 26460
  // frames.
  return static_cast<uint32_t>(bufferFrames + static_cast<snd_pcm_uframes_t>(since * rate_));
}

uint32_t AlsaSource::TakeLostFrames() { return std::exchange(lostFrames_, 0u); }

void AlsaSource::Interrupt() {
  const uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
}

void AlsaSource::Stop() {
  snd_pcm_drop(pcm_);
  // Prepare lets the next Read start afresh; clearing the interrupt keeps that Read from ending at
  // once.
  snd_pcm_prepare(pcm_);
  TakeInterrupt();
}
