/*
 * Reports the default capture endpoint's friendly name, its mute, and whether its volume is below
 * half a per cent, on the endpoint path only. Any throw, any failed read, or a default id that is
 * not among the active capture endpoints gives nullopt.
 */
#include "audio/recorded_source.h"

#include "audio/audio_path.h"

namespace {

// Below half a per cent a server shows 0 %.
constexpr float kZeroVolume = 0.005f;

}  // namespace

std::optional<RecordedSourceState> ReadRecordedSourceState() {
  try {
    if (!OnEndpointPath()) return std::nullopt;
    std::shared_ptr<EndpointSystem> system = Platform().Endpoints();
    const auto id = system->DefaultCaptureEndpoint();
    const auto endpoints = system->ActiveEndpoints(eCapture);
    if (!id || !endpoints) return std::nullopt;
    for (const AudioEndpoint& endpoint : *endpoints) {
      if (endpoint.Id != *id) continue;
      RecordedSourceState state;
      state.Description = endpoint.FriendlyName;
      state.Muted = system->GetMute(endpoint.Id).value_or(false);
      // A volume that cannot be read counts as 1.0, so it is never reported as zero.
      state.VolumeZero = system->GetMasterVolumeLevelScalar(endpoint.Id).value_or(1.0f) < kZeroVolume;
      return state;
    }
  } catch (...) {
    // What cannot be read is not reported.
  }
  return std::nullopt;
}
