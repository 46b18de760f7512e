/*
 * Keeps the picked microphone as one string behind a mutex and resolves it on demand: to an
 * endpoint Id among the server's non-monitor inputs, or to a position among the catalog's capture
 * cards without a server. Offers are listed from the same sources, so a kept name is matched
 * against the same field it was offered from.
 */
#include "audio/microphone_choice.h"

#include "audio/audio_path.h"

#include <mutex>

namespace {

std::mutex& ChoiceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& Choice() {
  static std::string name;
  return name;
}

std::string KeptNameOf(const AudioEndpoint& endpoint) {
  // The server's name is kept when there is one, else the endpoint Id, and the same rule is used
  // when matching back.
  return endpoint.ServerName.empty() ? endpoint.Id : endpoint.ServerName;
}

}  // namespace

std::vector<MicrophoneOffer> ListMicrophones() {
  std::vector<MicrophoneOffer> offers;
  try {
    if (OnEndpointPath()) {
      const auto endpoints = Platform().Endpoints()->ActiveEndpoints(eCapture);
      if (!endpoints) return offers;
      for (const AudioEndpoint& endpoint : *endpoints) {
        // Inputs with a MonitorOf are monitors of outputs and are not offered.
        if (endpoint.MonitorOf.empty()) offers.push_back({KeptNameOf(endpoint), endpoint.FriendlyName});
      }
    } else {
      for (const AudioCaptureDevice& card : Platform().Devices().Audio) {
        if (!card.AlsaName.empty()) offers.push_back({card.AlsaName, card.Name});
      }
    }
  } catch (...) {
    // An unreadable listing offers nothing but the default.
  }
  return offers;
}

void ChooseMicrophone(const std::string& name) {
  std::lock_guard lock(ChoiceMutex());
  Choice() = name;
}

std::string ChosenMicrophone() {
  std::lock_guard lock(ChoiceMutex());
  return Choice();
}

std::string ChosenMicrophoneEndpointId() {
  const std::string chosen = ChosenMicrophone();
  if (chosen.empty()) return {};
  const auto endpoints = Platform().Endpoints()->ActiveEndpoints(eCapture);
  if (!endpoints) return {};
  for (const AudioEndpoint& endpoint : *endpoints) {
    if (endpoint.MonitorOf.empty() && KeptNameOf(endpoint) == chosen) return endpoint.Id;
  }
  return {};
}

int ChosenMicrophoneCardIndex() {
  const std::string chosen = ChosenMicrophone();
  // On the endpoint path the choice names a server input rather than a card, so the answer is -1.
  if (chosen.empty() || OnEndpointPath()) return -1;
  try {
    const DeviceCatalog catalog = Platform().Devices();
    for (std::size_t position = 0; position < catalog.Audio.size(); ++position) {
      if (catalog.Audio[position].AlsaName == chosen) return static_cast<int>(position);
    }
  } catch (...) {
    // An unreadable listing has no card to record.
  }
  return -1;
}
