/*
 * Builds a small part graph for one ALSA card from its simple mixer: a connector part named after
 * the card, whose neighbours are mute and volume parts wrapping single mixer elements. Every part
 * holds a shared reference to one OpenMixer, so the mixer handle stays open until the last part is
 * released. The connector's role makes every level and mute call fail, while volume parts choose
 * their element's capture or playback dB scale on each call.
 */
#include "platform/linux/pulse_topology.h"

#include <alsa/asoundlib.h>

#include <cmath>

#include "platform/linux/alsa_mixer_layout.h"

namespace {

// Owns the mixer handle and closes it on destruction; a null handle, as after a failed open, is
// left alone.
struct OpenMixer {
  snd_mixer_t* Handle = nullptr;
  ~OpenMixer() {
    if (Handle != nullptr) snd_mixer_close(Handle);
  }
};

using Parts = std::vector<std::shared_ptr<TopologyPart>>;

class AlsaPart : public TopologyPart {
 public:
  // Connector parts carry no element; Volume and Mute decide which level and mute calls act, and
  // each such call checks the role before touching element_.
  enum class Role { Connector, Volume, Mute };

  AlsaPart(std::shared_ptr<OpenMixer> mixer, std::string name, Role role, snd_mixer_elem_t* element)
      : mixer_(std::move(mixer)), name_(std::move(name)), role_(role), element_(element) {}

  // Set once, on the connector by AlsaCardTopology; element parts keep an empty list, which both
  // directions report.
  void SetNext(Parts next) { next_ = std::move(next); }

  std::optional<std::string> Name() const override { return name_; }
  std::optional<Parts> PartsOutgoing() const override { return next_; }
  std::optional<Parts> PartsIncoming() const override { return next_; }

  bool HasVolumeLevel() const override { return role_ == Role::Volume; }

  // The channel is ignored, since the range belongs to the whole element. The step is the dB span
  // over the raw step count: a range of -6000..0 hundredths with raw volumes 0..63 gives -60..0 dB
  // and a step of 60/63, about 0.95 dB. A single raw value gives a step of 0.
  bool GetLevelRange(unsigned, float& minimumDb, float& maximumDb, float& stepDb) const override {
    if (role_ != Role::Volume) return false;
    long minimum = 0, maximum = 0, lowest = 0, highest = 0;
    const bool capture = snd_mixer_selem_has_capture_volume(element_);
    const int result = capture ? snd_mixer_selem_get_capture_dB_range(element_, &minimum, &maximum)
                               : snd_mixer_selem_get_playback_dB_range(element_, &minimum, &maximum);
    const int steps = capture ? snd_mixer_selem_get_capture_volume_range(element_, &lowest, &highest)
                              : snd_mixer_selem_get_playback_volume_range(element_, &lowest, &highest);
    if (result < 0 || steps < 0) return false;
    minimumDb = static_cast<float>(minimum) / 100.0f;  // ALSA counts hundredths of a dB
    maximumDb = static_cast<float>(maximum) / 100.0f;
    stepDb = highest > lowest ? (maximumDb - minimumDb) / static_cast<float>(highest - lowest) : 0.0f;
    return true;
  }

  bool SetLevel(unsigned channel, float levelDb) override {
    if (role_ != Role::Volume) return false;
    // dB become ALSA hundredths, rounded to nearest, so -12.5 dB is -1250; the channel number is
    // passed unchanged as ALSA's channel id.
    const long level = std::lround(levelDb * 100.0f);
    const auto id = static_cast<snd_mixer_selem_channel_id_t>(channel);
    return (snd_mixer_selem_has_capture_volume(element_) ? snd_mixer_selem_set_capture_dB(element_, id, level, 0)
                                                         : snd_mixer_selem_set_playback_dB(element_, id, level, 0)) == 0;
  }

  bool SetLevelUniform(float levelDb) override {
    if (role_ != Role::Volume) return false;
    const long level = std::lround(levelDb * 100.0f);
    return (snd_mixer_selem_has_capture_volume(element_) ? snd_mixer_selem_set_capture_dB_all(element_, level, 0)
                                                         : snd_mixer_selem_set_playback_dB_all(element_, level, 0)) == 0;
  }

  bool HasMute() const override { return role_ == Role::Mute; }
  bool SetMute(bool mute) override {
    // The switch is on when sound passes, so muting writes 0.
    return role_ == Role::Mute && snd_mixer_selem_set_playback_switch_all(element_, mute ? 0 : 1) == 0;
  }

 private:
  std::shared_ptr<OpenMixer> mixer_;  // keeps the element alive
  std::string name_;
  Role role_;
  snd_mixer_elem_t* element_;
  Parts next_;
};

// The element's name without the index a card gives a second element of that name.
std::string ElementBaseName(snd_mixer_elem_t* element) { return snd_mixer_selem_get_name(element); }

// Walks the elements in the mixer's own order. Master contributes only its mute switch, and only
// when it has one; boost elements are left to the capture side.
Parts RenderParts(const std::shared_ptr<OpenMixer>& mixer) {
  Parts parts;
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer->Handle); e != nullptr; e = snd_mixer_elem_next(e)) {
    const std::string name = ElementBaseName(e);
    if (name == "Master") {
      if (snd_mixer_selem_has_playback_switch(e)) {
        parts.push_back(std::make_shared<AlsaPart>(mixer, "Mute", AlsaPart::Role::Mute, e));
      }
    } else if (snd_mixer_selem_has_playback_volume(e) && BoostedElementName(name).empty()) {
      parts.push_back(std::make_shared<AlsaPart>(mixer, RoleOfAlsaElement(name).LineName, AlsaPart::Role::Volume, e));
    }
  }
  return parts;
}

// Boost names are tested first, so a boost element that also has a capture volume appears once,
// named after its line with " Boost" appended.
Parts CaptureParts(const std::shared_ptr<OpenMixer>& mixer) {
  Parts parts;
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer->Handle); e != nullptr; e = snd_mixer_elem_next(e)) {
    const std::string name = ElementBaseName(e);
    if (const std::string boosted = BoostedElementName(name); !boosted.empty()) {
      parts.push_back(std::make_shared<AlsaPart>(mixer, RoleOfAlsaElement(boosted).LineName + " Boost",
                                                 AlsaPart::Role::Volume, e));
    } else if (snd_mixer_selem_has_capture_volume(e)) {
      parts.push_back(std::make_shared<AlsaPart>(mixer, RoleOfAlsaElement(name).LineName, AlsaPart::Role::Volume, e));
    }
  }
  return parts;
}

}  // namespace

// Each call opens its own mixer; when any setup step fails the result is nullptr and the OpenMixer
// destructor closes whatever handle was opened.
std::shared_ptr<TopologyPart> AlsaCardTopology(int card, EDataFlow flow) {
  auto mixer = std::make_shared<OpenMixer>();
  const std::string device = "hw:" + std::to_string(card);
  if (snd_mixer_open(&mixer->Handle, 0) < 0) return nullptr;
  if (snd_mixer_attach(mixer->Handle, device.c_str()) < 0 || snd_mixer_selem_register(mixer->Handle, nullptr, nullptr) < 0 ||
      snd_mixer_load(mixer->Handle) < 0) {
    return nullptr;
  }
  char* cardName = nullptr;
  // The "hw:N" device string stays the name when the card reports none.
  std::string name = device;
  if (snd_card_get_name(card, &cardName) == 0 && cardName != nullptr) {
    name = cardName;
    free(cardName);
  }
  auto connector = std::make_shared<AlsaPart>(mixer, name, AlsaPart::Role::Connector, nullptr);
  connector->SetNext(flow == eRender ? RenderParts(mixer) : CaptureParts(mixer));
  return connector;
}
