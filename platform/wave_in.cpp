/*
 * Turns wave-in device numbers into sound sources and opens them. TargetIn resolves a number to
 * the tone generator or to ALSA PCM names, and both QueryFormat and Open work from that target. A
 * target with a mixed PCM is opened as two ALSA sources combined by MixedSource. Open hands the
 * resulting source to a ThreadedWaveIn, which runs the buffer cycle on its own thread. DeviceCount
 * counts the catalog's audio entries, and WaveInErrorText gives each result code its text.
 */
#include "platform/wave_in.h"

#include "platform/linux/alsa_wave_in.h"
#include "platform/mixed_wave_in.h"
#include "platform/platform_services.h"
#include "platform/sim/tone_wave_in.h"
#include "platform/wave_in_thread.h"

#include <optional>

namespace {

constexpr const char* DefaultAlsaPcm = "default";

// Where a device number leads: the tone generator, or an ALSA PCM (and a second one mixed in).
struct WaveInTarget {
  bool isTone = false;
  std::string pcmName;
  std::string mixedPcmName;
};

// The second PCM is opened only when the first opened and a mixed name is given. If the second
// fails, its code is returned and `*source` is left unset, and the first source is released when
// the function returns.
MMRESULT OpenAlsa(const WaveInTarget& target, const WAVEFORMATEX& format, std::unique_ptr<WaveInSource>* source) {
  std::unique_ptr<AlsaSource> first;
  MMRESULT result = AlsaSource::Open(target.pcmName, format, &first);
  if (result != MMSYSERR_NOERROR || target.mixedPcmName.empty()) {
    *source = std::move(first);
    return result;
  }
  std::unique_ptr<AlsaSource> second;
  result = AlsaSource::Open(target.mixedPcmName, format, &second);
  if (result == MMSYSERR_NOERROR) *source = std::make_unique<MixedSource>(format, std::move(first), std::move(second));
  return result;
}

// Device -1 is the test microphone when the test microphone is on, else ALSA's default PCM;
// device N is entry N of the catalog's audio list.
std::optional<WaveInTarget> TargetIn(PlatformServices& platform, int deviceId) {
  if (deviceId == WAVE_MAPPER) {
    // A tone target carries no PCM names.
    if (TestMicrophoneEnabled()) return WaveInTarget{true, {}, {}};
    return WaveInTarget{false, DefaultAlsaPcm, {}};
  }
  // The catalog is read once, so the range check and the lookup use the same list.
  const DeviceCatalog catalog = platform.Devices();
  // Negative numbers other than WAVE_MAPPER fail, as do those past the end: with 3 entries, device
  // 3 gives nullopt and so MMSYSERR_BADDEVICEID.
  if (deviceId < 0 || deviceId >= static_cast<int>(catalog.Audio.size())) return std::nullopt;
  const AudioCaptureDevice& device = catalog.Audio[static_cast<size_t>(deviceId)];
  // A listed entry marked as a test device also goes to the tone generator.
  return WaveInTarget{device.IsTestDevice, device.AlsaName, device.MixedAlsaName};
}

}  // namespace

std::string WaveInErrorText(MMRESULT code) {
  switch (code) {
    case MMSYSERR_NOERROR: return "The command completed successfully.";
    case MMSYSERR_BADDEVICEID: return "The specified recording device does not exist.";
    case MMSYSERR_ALLOCATED: return "The recording device is already in use by another program.";
    case MMSYSERR_INVALHANDLE: return "The recording device is closed or no longer available.";
    case MMSYSERR_NODRIVER: return "There is no driver for the recording device.";
    case MMSYSERR_NOMEM: return "Not enough memory for the recording device.";
    case MMSYSERR_INVALPARAM: return "An invalid buffer was given to the recording device.";
    case WAVERR_BADFORMAT: return "The recording device does not support this sound format.";
    case WAVERR_STILLPLAYING: return "The recording device still holds buffers.";
    case WAVERR_UNPREPARED: return "The buffer was not prepared for the recording device.";
    // Codes with no case, MMSYSERR_ERROR among them, get the generic text.
    default: return "The recording device reported an unspecified error.";
  }
}

int CatalogWaveInSystem::DeviceCount() {
  const int listed = static_cast<int>(platform_.Devices().Audio.size());
  // Behind a sound server the cards may be hidden while its default PCM still records.
  if (listed == 0 && AlsaSource::CanCapture(DefaultAlsaPcm)) return 1;
  // With nothing listed and no default PCM that can capture, the count is 0.
  return listed;
}

MMRESULT CatalogWaveInSystem::QueryFormat(int deviceId, const WAVEFORMATEX& format) {
  const auto target = TargetIn(platform_, deviceId);
  if (!target) return MMSYSERR_BADDEVICEID;
  // The tone generator's own format check is the only one; no PCM is asked.
  if (target->isTone) return ToneSource::Supports(format) ? MMSYSERR_NOERROR : WAVERR_BADFORMAT;
  const MMRESULT first = AlsaSource::QueryFormat(target->pcmName, format);
  // For a mixed target, both PCMs must accept the format. A refusal by the first is returned
  // without asking the second.
  if (first != MMSYSERR_NOERROR || target->mixedPcmName.empty()) return first;
  return AlsaSource::QueryFormat(target->mixedPcmName, format);
}

MMRESULT CatalogWaveInSystem::Open(int deviceId, const WAVEFORMATEX& format, WaveInCallback callback,
                                   std::unique_ptr<IWaveIn>* device) {
  const auto target = TargetIn(platform_, deviceId);
  if (!target) return MMSYSERR_BADDEVICEID;
  std::unique_ptr<WaveInSource> source;
  if (target->isTone) {
    if (!ToneSource::Supports(format)) return WAVERR_BADFORMAT;
    source = std::make_unique<ToneSource>(format);
  } else {
    const MMRESULT result = OpenAlsa(*target, format, &source);
    if (result != MMSYSERR_NOERROR) return result;
  }
  *device = std::make_unique<ThreadedWaveIn>(format, std::move(callback), std::move(source));
  return MMSYSERR_NOERROR;
}
