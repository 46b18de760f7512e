#include "platform/linux/alsa_mixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

#include "platform/mixer_model.h"

namespace {

struct NameRole {
  const char* Words;  // whole words, in order, compared without regard to case
  uint32_t ComponentType;
  const char* LineWords;
};

// First match wins, so longer phrases stand before the words they contain.
constexpr NameRole kNameRoles[] = {
    {"PCM", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave"},
    {"Stereo Mix", MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix"},
    {"Mono Mix", MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Mono Mix"},
    {"Mix", MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix"},
    {"Mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone"},
    {"Microphone", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone"},
    {"Line", MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In"},
    {"CD", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio"},
    {"Aux", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, "Auxiliary"},
    {"PC Speaker", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER, "PC Speaker"},
    {"Beep", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER, "PC Speaker"},
    {"Synth", MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, "SW Synth"},
    {"Phone", MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE, "Telephone"},
    {"Video", MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "Video"},
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

bool SameWord(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

bool IsBoost(const std::string& name) {
  const auto words = Words(name);
  return words.size() > 1 && SameWord(words.back(), "Boost");
}

bool IsSourceSelector(const std::string& name) {
  return SameWord(name, "Capture Source") || SameWord(name, "Input Source");
}

enum class Binding { PlaybackVolume, PlaybackMute, CaptureVolume, CaptureMute, Selector, Boost };

struct BoundControl {
  snd_mixer_elem_t* Element;
  Binding Kind;
};

uint32_t ScaledToMixer(long value, long minimum, long maximum) {
  if (maximum <= minimum) return 0;
  const double share = static_cast<double>(std::clamp(value, minimum, maximum) - minimum) /
                       static_cast<double>(maximum - minimum);
  return static_cast<uint32_t>(std::lround(share * kMixerVolumeMaximum));
}

long ScaledToElement(uint32_t value, long minimum, long maximum) {
  const double share = static_cast<double>(std::min(value, kMixerVolumeMaximum)) / kMixerVolumeMaximum;
  return minimum + std::lround(share * static_cast<double>(maximum - minimum));
}

class AlsaMixerDevice : public MixerModelDevice {
 public:
  AlsaMixerDevice(snd_mixer_t* mixer, MixerModel model, std::map<uint32_t, BoundControl> bindings)
      : MixerModelDevice(std::move(model)), mixer_(mixer), bindings_(std::move(bindings)) {}
  ~AlsaMixerDevice() override { snd_mixer_close(mixer_); }

  std::optional<std::vector<uint32_t>> ControlValues(uint32_t controlID) const override {
    auto found = bindings_.find(controlID);
    if (found == bindings_.end()) return std::nullopt;
    snd_mixer_elem_t* element = found->second.Element;
    const auto channel = SND_MIXER_SCHN_FRONT_LEFT;
    long minimum = 0, maximum = 0, value = 0;
    int on = 0;
    switch (found->second.Kind) {
      case Binding::PlaybackVolume:
        if (snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) < 0 ||
            snd_mixer_selem_get_playback_volume(element, channel, &value) < 0) {
          return std::nullopt;
        }
        return std::vector<uint32_t>{ScaledToMixer(value, minimum, maximum)};
      case Binding::CaptureVolume:
        if (snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) < 0 ||
            snd_mixer_selem_get_capture_volume(element, channel, &value) < 0) {
          return std::nullopt;
        }
        return std::vector<uint32_t>{ScaledToMixer(value, minimum, maximum)};
      case Binding::PlaybackMute:
        if (snd_mixer_selem_get_playback_switch(element, channel, &on) < 0) return std::nullopt;
        return std::vector<uint32_t>{on ? 0u : 1u};
      case Binding::CaptureMute:
        if (snd_mixer_selem_get_capture_switch(element, channel, &on) < 0) return std::nullopt;
        return std::vector<uint32_t>{on ? 0u : 1u};
      case Binding::Boost:
        return BoostValue(element);
      case Binding::Selector: {
        unsigned int item = 0;
        if (snd_mixer_selem_get_enum_item(element, channel, &item) < 0) return std::nullopt;
        std::vector<uint32_t> values(Model().ValueCount(controlID), 0);
        if (item < values.size()) values[item] = 1;
        return values;
      }
    }
    return std::nullopt;
  }

  bool SetControlValues(uint32_t controlID, const std::vector<uint32_t>& values) override {
    auto found = bindings_.find(controlID);
    if (found == bindings_.end() || values.size() != Model().ValueCount(controlID)) return false;
    snd_mixer_elem_t* element = found->second.Element;
    const uint32_t value = values.front();
    long minimum = 0, maximum = 0;
    switch (found->second.Kind) {
      case Binding::PlaybackVolume:
        return snd_mixer_selem_get_playback_volume_range(element, &minimum, &maximum) == 0 &&
               snd_mixer_selem_set_playback_volume_all(element, ScaledToElement(value, minimum, maximum)) == 0;
      case Binding::CaptureVolume:
        return snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) == 0 &&
               snd_mixer_selem_set_capture_volume_all(element, ScaledToElement(value, minimum, maximum)) == 0;
      case Binding::PlaybackMute:
        return snd_mixer_selem_set_playback_switch_all(element, value ? 0 : 1) == 0;
      case Binding::CaptureMute:
        return snd_mixer_selem_set_capture_switch_all(element, value ? 0 : 1) == 0;
      case Binding::Boost:
        return SetBoost(element, value != 0);
      case Binding::Selector:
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
    if (snd_mixer_selem_has_capture_switch(element)) {
      if (snd_mixer_selem_get_capture_switch(element, channel, &on) < 0) return std::nullopt;
    } else if (snd_mixer_selem_has_playback_switch(element)) {
      if (snd_mixer_selem_get_playback_switch(element, channel, &on) < 0) return std::nullopt;
    } else if (snd_mixer_selem_has_capture_volume(element)) {
      if (snd_mixer_selem_get_capture_volume_range(element, &minimum, &maximum) < 0 ||
          snd_mixer_selem_get_capture_volume(element, channel, &value) < 0) {
        return std::nullopt;
      }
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
    if (chosen == values.end()) return false;
    const auto item = static_cast<unsigned int>(chosen - values.begin());
    if (snd_mixer_selem_set_enum_item(element, SND_MIXER_SCHN_FRONT_LEFT, item) < 0) return false;
    for (int channel = SND_MIXER_SCHN_FRONT_LEFT + 1; channel <= SND_MIXER_SCHN_LAST; ++channel) {
      snd_mixer_selem_set_enum_item(element, static_cast<snd_mixer_selem_channel_id_t>(channel), item);
    }
    return true;
  }

  snd_mixer_t* mixer_;
  std::map<uint32_t, BoundControl> bindings_;
};

std::string ElementName(snd_mixer_elem_t* element) {
  std::string name = snd_mixer_selem_get_name(element);
  const unsigned int index = snd_mixer_selem_get_index(element);
  if (index > 0) name += " " + std::to_string(index);
  return name;
}

std::vector<std::string> EnumItemNames(snd_mixer_elem_t* element) {
  std::vector<std::string> items;
  const int count = snd_mixer_selem_get_enum_items(element);
  for (int i = 0; i < count; ++i) {
    char text[MIXER_LONG_NAME_CHARS] = {};
    if (snd_mixer_selem_get_enum_item_name(element, i, sizeof text - 1, text) < 0) text[0] = '\0';
    items.push_back(RoleOfAlsaElement(text).LineName);
  }
  return items;
}

// Walks the simple elements of an opened ALSA mixer and lays them out as mixer lines.
class AlsaMixerLayout {
 public:
  explicit AlsaMixerLayout(snd_mixer_t* mixer) {
    std::vector<snd_mixer_elem_t*> elements;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e != nullptr; e = snd_mixer_elem_next(e)) {
      if (snd_mixer_selem_is_active(e)) elements.push_back(e);
    }
    std::vector<snd_mixer_elem_t*> playback, capture, boosts;
    snd_mixer_elem_t* master = nullptr;
    snd_mixer_elem_t* captureMaster = nullptr;
    snd_mixer_elem_t* selector = nullptr;
    for (snd_mixer_elem_t* e : elements) {
      const std::string name = ElementName(e);
      if (IsBoost(name)) {
        boosts.push_back(e);
      } else if (IsSourceSelector(name) && snd_mixer_selem_is_enum_capture(e)) {
        if (selector == nullptr) selector = e;
      } else if (SameWord(name, "Master") && HasPlayback(e)) {
        master = e;
      } else if (SameWord(name, "Capture") && HasCapture(e)) {
        captureMaster = e;
      } else {
        if (HasPlayback(e)) playback.push_back(e);
        if (snd_mixer_selem_has_capture_volume(e)) capture.push_back(e);
      }
    }
    if (master != nullptr || !playback.empty()) {
      const uint32_t speakers = builder_.AddDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Master Volume");
      const uint32_t lineID = builder_.DestinationLineID(speakers);
      if (master != nullptr) AddPlaybackControls(lineID, master);
      for (snd_mixer_elem_t* e : playback) {
        const AlsaElementRole role = RoleOfAlsaElement(ElementName(e));
        AddPlaybackControls(builder_.AddSource(speakers, role.ComponentType, role.LineName), e);
      }
    }
    if (selector != nullptr || captureMaster != nullptr || !capture.empty()) {
      const uint32_t waveIn = builder_.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control");
      const uint32_t lineID = builder_.DestinationLineID(waveIn);
      if (selector != nullptr) {
        Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_MUX, "Recording Source",
                                 EnumItemNames(selector)),
             selector, Binding::Selector);
      }
      if (captureMaster != nullptr) AddCaptureControls(lineID, captureMaster);
      for (snd_mixer_elem_t* e : capture) {
        const AlsaElementRole role = RoleOfAlsaElement(ElementName(e));
        AddCaptureControls(builder_.AddSource(waveIn, role.ComponentType, role.LineName), e);
      }
    }
    for (snd_mixer_elem_t* boost : boosts) AddBoost(boost);
  }

  MixerModel Model() const { return builder_.Build(); }
  std::map<uint32_t, BoundControl> Bindings() const { return bindings_; }

 private:
  static bool HasPlayback(snd_mixer_elem_t* e) {
    return snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e);
  }
  static bool HasCapture(snd_mixer_elem_t* e) {
    return snd_mixer_selem_has_capture_volume(e) || snd_mixer_selem_has_capture_switch(e);
  }

  void Bind(uint32_t controlID, snd_mixer_elem_t* element, Binding kind) {
    bindings_[controlID] = BoundControl{element, kind};
  }

  void AddPlaybackControls(uint32_t lineID, snd_mixer_elem_t* e) {
    const std::string name = RoleOfAlsaElement(ElementName(e)).LineName;
    if (snd_mixer_selem_has_playback_volume(e)) {
      Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_VOLUME, name + " Volume"), e, Binding::PlaybackVolume);
    }
    if (snd_mixer_selem_has_playback_switch(e)) {
      Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_MUTE, name + " Mute"), e, Binding::PlaybackMute);
    }
  }

  void AddCaptureControls(uint32_t lineID, snd_mixer_elem_t* e) {
    const std::string name = RoleOfAlsaElement(ElementName(e)).LineName;
    if (snd_mixer_selem_has_capture_volume(e)) {
      Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_VOLUME, name + " Volume"), e, Binding::CaptureVolume);
    }
    if (snd_mixer_selem_has_capture_switch(e) && !snd_mixer_selem_has_capture_switch_exclusive(e)) {
      Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_MUTE, name + " Mute"), e, Binding::CaptureMute);
    }
  }

  // "Mic Boost" switches every microphone line; the switch is named "Microphone Boost".
  void AddBoost(snd_mixer_elem_t* boost) {
    auto words = Words(ElementName(boost));
    words.pop_back();
    const AlsaElementRole role = RoleOfAlsaElement(Joined(words));
    const MixerModel model = builder_.Build();
    for (const MixerModelLine* line : model.AllLines()) {
      if (line->Info.ComponentType == role.ComponentType) {
        Bind(builder_.AddControl(line->Info.LineID, MIXERCONTROL_CONTROLTYPE_ONOFF, role.LineName + " Boost"),
             boost, Binding::Boost);
      }
    }
  }

  MixerModelBuilder builder_;
  std::map<uint32_t, BoundControl> bindings_;
};

}  // namespace

AlsaElementRole RoleOfAlsaElement(const std::string& elementName) {
  std::vector<std::string> words = Words(elementName);
  for (const NameRole& role : kNameRoles) {
    const std::vector<std::string> phrase = Words(role.Words);
    for (std::size_t at = 0; at + phrase.size() <= words.size(); ++at) {
      if (!std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<long>(at), SameWord)) continue;
      words.erase(words.begin() + static_cast<long>(at), words.begin() + static_cast<long>(at + phrase.size()));
      words.insert(words.begin() + static_cast<long>(at), role.LineWords);
      return {role.ComponentType, MixerName(Joined(words))};
    }
  }
  return {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, MixerName(elementName)};
}

int AlsaCardCount() {
  int count = 0;
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) ++count;
  return count;
}

AlsaMixerSystem::AlsaMixerSystem(std::vector<std::string> controlNames)
    : controlNames_(std::move(controlNames)) {}

std::vector<std::string> AlsaMixerSystem::ControlNames() const {
  if (!controlNames_.empty()) return controlNames_;
  std::vector<std::string> names;
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) names.push_back("hw:" + std::to_string(card));
  return names;
}

int AlsaMixerSystem::DeviceCount() { return static_cast<int>(ControlNames().size()); }

std::unique_ptr<MixerDevice> AlsaMixerSystem::Open(int deviceNumber) {
  const std::vector<std::string> names = ControlNames();
  if (deviceNumber < 0 || deviceNumber >= static_cast<int>(names.size())) return nullptr;
  snd_mixer_t* mixer = nullptr;
  if (snd_mixer_open(&mixer, 0) < 0) return nullptr;
  if (snd_mixer_attach(mixer, names[deviceNumber].c_str()) < 0 ||
      snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 || snd_mixer_load(mixer) < 0) {
    snd_mixer_close(mixer);
    return nullptr;
  }
  AlsaMixerLayout layout(mixer);
  return std::make_unique<AlsaMixerDevice>(mixer, layout.Model(), layout.Bindings());
}
