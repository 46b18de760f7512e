/*
 * Builds this machine's device catalog: the enabled test devices first, then the V4L2 cameras,
 * then the PipeWire cameras, then the sound inputs. Sound comes from the sound server when it
 * lists both its sources and its sinks. In that case each source is addressed through the ALSA
 * pulse plugin, behind a leading entry that records the default source and mixes in the default
 * sink's monitor. Otherwise the capture PCM devices of each ALSA card are read directly through
 * the card's control interface.
 */
#include "platform/device_catalog.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/linux/pipewire_camera_listing.h"
#include "platform/linux/pulse_endpoints.h"
#include "platform/linux/v4l2_camera_listing.h"

namespace {

constexpr const char* kTestCameraName = "Vexlo Test Camera";
constexpr const char* kTestMicrophoneName = "Vexlo Test Microphone";

// Capture PCM devices of one sound card, as "<device name> (<card name>)".
void AddCardCaptureDevices(int card, std::vector<AudioCaptureDevice>& devices) {
  snd_ctl_t* control = nullptr;
  const std::string controlName = "hw:" + std::to_string(card);
  if (snd_ctl_open(&control, controlName.c_str(), 0) < 0) return;
  snd_ctl_card_info_t* cardInfo = nullptr;
  snd_pcm_info_t* pcmInfo = nullptr;
  snd_ctl_card_info_malloc(&cardInfo);
  snd_pcm_info_malloc(&pcmInfo);
  // A failed allocation or card-info query leaves this card with no devices, and the cleanup below
  // runs in every case.
  if (cardInfo && pcmInfo && snd_ctl_card_info(control, cardInfo) == 0) {
    const std::string cardId = snd_ctl_card_info_get_id(cardInfo);
    const std::string cardName = snd_ctl_card_info_get_name(cardInfo);
    // Starting from -1 makes snd_ctl_pcm_next_device return the first device, and it reports -1
    // after the last one, which ends the loop.
    int device = -1;
    while (snd_ctl_pcm_next_device(control, &device) == 0 && device >= 0) {
      snd_pcm_info_set_device(pcmInfo, device);
      snd_pcm_info_set_subdevice(pcmInfo, 0);
      snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_CAPTURE);
      if (snd_ctl_pcm_info(control, pcmInfo) < 0) continue;  // no capture side
      // The PCM is addressed through plughw by card id rather than card number; for example, card
      // id A with device 0 gives plughw:CARD=A,DEV=0.
      devices.push_back({std::string(snd_pcm_info_get_name(pcmInfo)) + " (" + cardName + ")",
                         "plughw:CARD=" + cardId + ",DEV=" + std::to_string(device), false, {}});
    }
  }
  snd_pcm_info_free(pcmInfo);
  snd_ctl_card_info_free(cardInfo);
  snd_ctl_close(control);
}

// "1" turns on every kind, a kind's own name that kind alone.
bool TestDevicesValueIs(const char* kind) {
  const char* value = std::getenv("VEXLO_TEST_DEVICES");
  // Only exact matches count, so a value such as camera,microphone turns on neither device.
  return value && (std::strcmp(value, "1") == 0 || std::strcmp(value, kind) == 0);
}

// Keeps what follows the first colon of the Id, so pulse:x gives x. With no colon, find returns
// npos, and npos + 1 wraps to 0, so the whole Id is kept.
std::string ServerName(const AudioEndpoint& endpoint) { return endpoint.Id.substr(endpoint.Id.find(':') + 1); }

std::optional<std::vector<AudioCaptureDevice>> SoundServerDevices() {
  PulseEndpointSystem server;
  const auto sources = server.ActiveEndpoints(eCapture);
  const auto sinks = server.ActiveEndpoints(eRender);
  // Failing to list either side counts as no server, and the caller then falls back to the ALSA
  // cards.
  if (!sources || !sinks) return std::nullopt;
  // The names as they stand now: not every server resolves "@DEFAULT_MONITOR@" itself.
  std::string microphone = "@DEFAULT_SOURCE@", playback = "@DEFAULT_MONITOR@";
  // Only the first default sink is taken. When no sink is the default, the playback name keeps its
  // placeholder.
  const auto output = std::find_if(sinks->begin(), sinks->end(), [](const AudioEndpoint& sink) { return sink.IsDefault; });
  for (const AudioEndpoint& source : *sources) {
    if (source.IsDefault) microphone = ServerName(source);
    // A default source supplies the microphone name, and the source that monitors the default sink
    // supplies the playback name.
    if (output != sinks->end() && source.MonitorOf == output->Id) playback = ServerName(source);
  }
  const std::string pcm = "pulse:DEVICE=";
  // The combined entry always comes first among the server's entries, even when no source is
  // listed.
  std::vector<AudioCaptureDevice> devices{{kMicrophoneAndPlaybackName, pcm + microphone, false, pcm + playback}};
  for (const AudioEndpoint& source : *sources) devices.push_back({source.FriendlyName, pcm + ServerName(source), false, {}});
  return devices;
}

std::vector<AudioCaptureDevice> RealAudioDevices() {
  if (auto served = SoundServerDevices()) return std::move(*served);
  std::vector<AudioCaptureDevice> devices;
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) AddCardCaptureDevices(card, devices);
  return devices;
}

}  // namespace

bool TestCameraEnabled() { return TestDevicesValueIs("camera"); }

bool TestMicrophoneEnabled() { return TestDevicesValueIs("microphone"); }

DeviceCatalog MachineDeviceCatalog(IV4l2System& v4l2, PipeWireCameras pipeWire) {
  DeviceCatalog catalog;
  // The test camera has no node path and is recognized by IsTestDevice alone.
  if (TestCameraEnabled()) catalog.Video.push_back({kTestCameraName, "", true});
  if (TestMicrophoneEnabled()) catalog.Audio.push_back({kTestMicrophoneName, "", true, {}});
  V4l2CameraListing cameras = ListV4l2Cameras(v4l2);
  PipeWireCameraListing pipeWireCameras;
  // The PipeWire listing receives the V4L2 cameras so it can leave out those already listed.
  if (pipeWire == PipeWireCameras::Listed) pipeWireCameras = ListPipeWireCameras(cameras.cameras);
  // The V4L2 entries are moved out only after the PipeWire listing has read them; moving them
  // earlier would hand it emptied entries.
  for (auto& device : cameras.cameras) catalog.Video.push_back(std::move(device));
  for (auto& device : pipeWireCameras.cameras) catalog.Video.push_back(std::move(device));
  catalog.CameraPortalRefused = pipeWireCameras.portalRefused;
  catalog.UnopenableVideo = std::move(cameras.unopenable);
  for (auto& device : RealAudioDevices()) catalog.Audio.push_back(std::move(device));
  return catalog;
}
