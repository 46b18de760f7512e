/*
 * Presents an ALSA card's simple mixer elements through the mixer model. Open attaches a mixer to
 * a control name (the configured names, or hw:N for each card), loads its active elements and
 * describes each one with InfoOf. LayOutAlsaElements then turns those descriptions into a model
 * plus bindings from control ID to element index and kind. AlsaMixerDevice owns the mixer handle
 * and answers reads and writes per binding: it scales element ranges to 0..kMixerVolumeMaximum and
 * turns switches into inverted mutes.
 */
#include "platform/linux/alsa_mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cmath>

#include "platform/linux/alsa_mixer_layout.h"

namespace {

uint32_t ScaledToMixer(long value, long minimum, long maximum) {
  if (maximum <= minimum) return 0;
  const double share = static_cast<double>(std::clamp(value, minimum, maximum) - minimum) /
                       static_cast<double>(maximum - minimum);
  return static_cast<uint32_t>(std::lround(share * kMixerVolumeMaximum));
}

// The inverse of ScaledToMixer: input above kMixerVolumeMaximum is capped, and a zero-width range
// always gives the minimum.
long ScaledToElement(uint32_t value, long minimum, long maximum) {
  const double share = static_cast<double>(std::min(value, kMixerVolumeMaximum)) / kMixerVolumeMaximum;
  return minimum + std::lround(share * static_cast<double>(maximum - minimum));
}

// elements_ is in the same order as the infos the layout was built from, so a binding's Element
// index picks the element it was laid out for.
class AlsaMixerDevice : public MixerModelDevice {
 public:
  AlsaMixerDevice(snd_mixer_t* mixer, std::vector<snd_mixer_elem_t*> elements, AlsaMixerLayout layout)
      : MixerModelDevice(std::move(layout.Model)),
        mixer_(mixer),
        elements_(std::move(elements)),
        bindings_(std::move(layout.Bindings)) {}
  // The mixer owns its elements, so the pointers in elements_ last only until this close.
  ~AlsaMixerDevice() override { snd_mixer_close(mixer_); }

  std::optional<std::vector<uint32_t>> ControlValues(uint32_t controlID) const override {
    auto found = bindings_.find(controlID);
    if (found == bindings_.end()) return std::nullopt;
    snd_mixer_elem_t* element = elements_[found->second.Element];
    // Reads take front left as the whole element's value, while the writes below use the _all
    // setters so every channel follows.
    const auto channel = SND_MIXER_SCHN_FRONT_LEFT;
    long minimum = 0, maximum = 0, value = 0;
    int on = 0;
    switch (found->second.Kind) {
      case AlsaBinding::PlaybackVolume:
        if (snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0 ||
            snd_mixer_selem_get_playback_volume(element, channel, &value) < 0) {
          return std::nullopt;
        }
        return std::vector<uint32_t>{ScaledToMixer(value, minimum, maximum)};
      case AlsaBinding::CaptureVolume:
        if (snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) < 0 ||
            snd_mixer_selem_get_capture_volume(element, channel, &value) < 0) {
          return std::nullopt;
        }
        return std::vector<uint32_t>{ScaledToMixer(value, minimum, maximum)};
      case AlsaBinding::PlaybackMute:
        if (snd_mixer_selem_get_playback_switch(element, channel, &on) < 0) return std::nullopt;
        // An ALSA switch is on when sound passes, so mute is its inverse: switch on reads as mute
        // 0.
        return std::vector<uint32_t>{on ? 0u : 1u};
      case AlsaBinding::CaptureMute:
        if (snd_mixer_selem_get_capture_switch(element, channel, &on) < 0) return std::nullopt;
        return std::vector<uint32_t>{on ? 0u : 1u};
      case AlsaBinding::Boost:
        return BoostValue(element);
      case AlsaBinding::Selector: {
        unsigned int item = 0;
        if (snd_mixer_selem_get_enum_item(element, channel, &item) < 0) return std::nullopt;
        // A selector reads as one flag per item, sized by the model. For example, three items with
        // item 1 current give {0,1,0}, and an item beyond the model's count leaves every flag at
        // 0.
        std::vector<uint32_t> values(Model().ValueCount(controlID), 0);
        if (item < values.size()) values[item] = 1;
        return values;
      }
    }
    return std::nullopt;
  }

  bool SetControlValues(uint32_t controlID, const std::vector<uint32_t>& values) override {
    auto found = bindings_.find(controlID);
    // The value count must match the model exactly; every kind except the selector then uses only
    // the first value.
    if (found == bindings_.end() || values.size() != Model().ValueCount(controlID)) return false;
    snd_mixer_elem_t* element = elements_[found->second.Element];
    const uint32_t value = values.front();
    long minimum = 0, maximum = 0;
    switch (found->second.Kind) {
      case AlsaBinding::PlaybackVolume:
        return snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) == 0 &&
               snd_mixer_selem_set_playback_volume_all(element, ScaledToElement(value, minimum, maximum)) == 0;
      case AlsaBinding::CaptureVolume:
        return snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) == 0 &&
               snd_mixer_selem_set_capture_volume_all(element, ScaledToElement(value, minimum, maximum)) == 0;
      case AlsaBinding::PlaybackMute:
        // Any nonzero mute value turns the switch off.
        return snd_mixer_selem_set_playback_switch_all(element, value ? 0 : 1) == 0;
      case AlsaBinding::CaptureMute:
        return snd_mixer_selem_set_capture_switch_all(element, value ? 0 : 1) == 0;
      case AlsaBinding::Boost:
        // Any nonzero value turns the boost fully on.
        return SetBoost(element, value != 0);
      case AlsaBinding::Selector:
        return SetSelector(element, values);
    }
    return false;
  }

 private:
  // A boost element is either a switch or a small volume (0 off, its maximum fully on).
  static std::optional<std::vector<uint32_t>> BoostValue(snd_mixer_elem_t* element) {
    const auto channel = SND_MIXER_SCHN_FRONT_LEFT;
    int on = 0;
    long minimum = 0, maximum = 0, value = 0;
    // Switches come before volumes and capture before playback. SetBoost checks in the same order,
    // so a read and a write reach the same control.
    if (snd_mixer_selem_has_capture_switch(element)) {
      if (snd_mixer_selem_get_capture_switch(element, channel, &on) < 0) return std::nullopt;
    } else if (snd_mixer_selem_has_playback_switch(element)) {
      if (snd_mixer_selem_get_playback_switch(element, channel, &on) < 0) return std::nullopt;
    } else if (snd_mixer_selem_has_capture_volume(element)) {
      if (snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) < 0 ||
          snd_mixer_selem_get_capture_volume(element, channel, &value) < 0) {
        return std::nullopt;
      }
      // A volume boost reads as on anywhere above its minimum, even though SetBoost only writes
      // the minimum or the maximum.
      on = value > minimum;
    } else if (snd_mixer_selem_has_playback_volume(element)) {
      if (snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0 ||
          snd_mixer_selem_get_playback_volume(element, channel, &value) < 0) {
        return std::nullopt;
      }
      on = value > minimum;
    } else {
      return std::nullopt;
    }
    return std::vector<uint32_t>{on ? 1u : 0u};
  }

  static bool SetBoost(snd_mixer_elem_t* element, bool on) {
    long minimum = 0, maximum = 0;
    if (snd_mixer_selem_has_capture_switch(element)) {
      return snd_mixer_selem_set_capture_switch_all(element, on) == 0;
    }
    if (snd_mixer_selem_has_playback_switch(element)) {
      return snd_mixer_selem_set_playback_switch_all(element, on) == 0;
    }
    if (snd_mixer_selem_has_capture_volume(element)) {
      return snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) == 0 &&
             snd_mixer_selem_set_capture_volume_all(element, on ? maximum : minimum) == 0;
    }
    if (snd_mixer_selem_has_playback_volume(element)) {
      return snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) == 0 &&
             snd_mixer_selem_set_playback_volume_all(element, on ? maximum : minimum) == 0;
    }
    return false;
  }

  // An enumerated selector holds one item; the first item marked 1 becomes it.
  static bool SetSelector(snd_mixer_elem_t* element, const std::vector<uint32_t>& values) {
    auto chosen = std::find(values.begin(), values.end(), 1u);
    // Values with no 1 among them choose nothing and fail without touching the element.
    if (chosen == values.end()) return false;
    const auto item = static_cast<unsigned int>(chosen - values.begin());
    // Front left is set first and alone decides success; the results for the other channels are
    // ignored.
    if (snd_mixer_selem_set_enum_item(element, SND_MIXER_SCHN_FRONT_LEFT, item) < 0) return false;
    for (int channel = SND_MIXER_SCHN_FRONT_LEFT + 1; channel <= SND_MIXER_SCHN_LAST; ++channel) {
      snd_mixer_selem_set_enum_item(element, static_cast<snd_mixer_selem_channel_id_t>(channel), item);
    }
    return true;
  }

  snd_mixer_t* mixer_;
  std::vector<snd_mixer_elem_t*> elements_;
  std::map<uint32_t, AlsaBoundControl> bindings_;
};

// A nonzero index tells apart elements sharing a name; for example, a second Capture element at
// index 1 becomes Capture 1.
std::string ElementName(snd_mixer_elem_t* element) {
  std::string name = snd_mixer_selem_get_name(element);
  const unsigned int index = snd_mixer_selem_get_index(element);
  if (index > 0) name += " " + std::to_string(index);
  return name;
}

AlsaElementInfo InfoOf(snd_mixer_elem_t* element) {
  AlsaElementInfo info;
  info.Name = ElementName(element);
  info.PlaybackVolume = snd_mixer_selem_has_playback_volume(element);
  info.PlaybackSwitch = snd_mixer_selem_has_playback_switch(element);
  info.CaptureVolume = snd_mixer_selem_has_capture_volume(element);
  info.CaptureSwitch = snd_mixer_selem_has_capture_switch(element);
  // Exclusiveness is queried only when the element has a capture switch.
  info.CaptureSwitchExclusive = info.CaptureSwitch && snd_mixer_selem_has_capture_switch_exclusive(element);
  info.CaptureEnum = snd_mixer_selem_is_enum_capture(element);
  if (info.CaptureEnum) {
    const int count = snd_mixer_selem_get_enum_items(element);
    for (int i = 0; i < count; ++i) {
      char text[MIXER_LONG_NAME_CHARS] = {};
      // A failed lookup gives an empty name rather than skipping the item, so positions in
      // EnumItems stay equal to item numbers.
      if (snd_mixer_selem_get_enum_item_name(element, i, sizeof text - 1, text) < 0) text[0] = '\0';
      info.EnumItems.push_back(text);
    }
  }
  return info;
}

}  // namespace

int AlsaCardCount() {
  int count = 0;
  // Counts cards using snd_card_next's convention of starting and ending at -1.
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) ++count;
  return count;
}

AlsaMixerSystem::AlsaMixerSystem(std::vector<std::string> controlNames)
    : controlNames_(std::move(controlNames)) {}

std::vector<std::string> AlsaMixerSystem::ControlNames() const {
  // Configured control names take precedence. Otherwise there is one hw:N name per card,
  // recomputed on each call so the list follows the cards present now.
  if (!controlNames_.empty()) return controlNames_;
  std::vector<std::string> names;
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) names.push_back("hw:" + std::to_string(card));
  return names;
}

int AlsaMixerSystem::DeviceCount() { return static_cast<int>(ControlNames().size()); }

std::unique_ptr<MixerDevice> AlsaMixerSystem::Open(int deviceNumber) {
  const std::vector<std::string> names = ControlNames();
  // deviceNumber indexes the freshly built name list, so it is checked against that list.
  if (deviceNumber < 0 || deviceNumber >= static_cast<int>(names.size())) return nullptr;
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
  if (snd_mixer_attach(mixer, names[deviceNumber].c_str()) < 0 ||
      snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
    // Every failure after a successful open closes the mixer before null is returned.
    snd_mixer_close(mixer);
    return nullptr;
  }
  std::vector<snd_mixer_elem_t*> elements;
  std::vector<AlsaElementInfo> infos;
  for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr; e = snd_mixer_elem_next(e)) {
    // Inactive elements are left out of both lists together, which keeps elements and infos
    // index-aligned for the layout.
    if (!snd_mixer_selem_is_active(e)) continue;
    elements.push_back(e);
    infos.push_back(InfoOf(e));
  }
  AlsaMixerLayout layout = LayOutAlsaElements(infos);
  // From here the device owns the mixer handle and closes it when destroyed.
  return std::make_unique<AlsaMixerDevice>(mixer, std::move(elements), std::move(layout));
}
