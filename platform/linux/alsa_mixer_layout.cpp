/*
 * Turns a list of ALSA simple-element descriptions into a mixer model, plus a map from each
 * control ID to the element index and binding kind that drive it. LayOutAlsaElements builds a
 * Layout. Its constructor sorts the elements into boosts, a source selector, master elements and
 * ordinary playback and capture elements. It then adds the speakers and wave-in destinations with
 * their lines and controls, and adds the boost switches last. RoleOfAlsaElement rewrites element
 * names into line names through kNameRoles, and BoostedElementName recognises boost elements.
 */
#include "platform/linux/alsa_mixer_layout.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace {

struct NameRole {
  const char* Words;  // whole words, in order, compared without regard to case
  uint32_t ComponentType;
  // Replaces the matched words in the line name; the element name's other words keep their places
  // around it.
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

// Splits on any run of whitespace, so leading, trailing and repeated spaces vanish; an empty or
// all-space text gives no words.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The four-iterator std::equal is false whenever the lengths differ; chars go through unsigned
// char because std::tolower is undefined for negative values other than EOF.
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

bool IsSourceSelector(const std::string& name) {
  return SameWord(name, "Capture Source") || SameWord(name, "Input Source");
}

class Layout {
 public:
  explicit Layout(const std::vector<AlsaElementInfo>& elements) : elements_(elements) {
    std::vector<std::size_t> playback, capture, boosts;
    // The element count is an index no element has, so it marks a role as unfilled.
    const std::size_t none = elements.size();
    std::size_t master = none, captureMaster = none, selector = none;
    // The roles are checked in order: boost, selector, master, capture master. Only the else
    // branch can put one element on both the playback and capture lists. The first selector wins,
    // while a later "Master" or "Capture" replaces an earlier one. A selector-named element
    // without an enumerated capture falls through to the later checks.
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const AlsaElementInfo& e = elements[i];
      if (!BoostedElementName(e.Name).empty()) {
        boosts.push_back(i);
      } else if (IsSourceSelector(e.Name) && e.CaptureEnum) {
        if (selector == none) selector = i;
      } else if (SameWord(e.Name, "Master") && HasPlayback(e)) {
        master = i;
      } else if (SameWord(e.Name, "Capture") && HasCapture(e)) {
        captureMaster = i;
      } else {
        if (HasPlayback(e)) playback.push_back(i);
        if (e.CaptureVolume) capture.push_back(i);
      }
    }
    // A destination exists only when something goes on it; the master's controls sit on the
    // destination line itself, each other playback element on its own source line.
    if (master != none || !playback.empty()) {
      const uint32_t speakers = builder_.AddDestination(MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Master Volume");
      if (master != none) AddPlaybackControls(builder_.DestinationLineID(speakers), master);
      for (std::size_t i : playback) {
        const AlsaElementRole role = RoleOfAlsaElement(elements[i].Name);
        AddPlaybackControls(builder_.AddSource(speakers, role.ComponentType, role.LineName), i);
      }
    }
    if (selector != none || captureMaster != none || !capture.empty()) {
      const uint32_t waveIn = builder_.AddDestination(MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording Control");
      const uint32_t lineID = builder_.DestinationLineID(waveIn);
      if (selector != none) {
        std::vector<std::string> items;
        // Items are renamed as line names are, so an item "Mix" reads "Stereo Mix" and matches the
        // line of that name.
        for (const std::string& item : elements[selector].EnumItems) items.push_back(RoleOfAlsaElement(item).LineName);
        Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_MUX, "Recording Source", items), selector,
             AlsaBinding::Selector);
      }
      if (captureMaster != none) AddCaptureControls(lineID, captureMaster);
      for (std::size_t i : capture) {
        const AlsaElementRole role = RoleOfAlsaElement(elements[i].Name);
        AddCaptureControls(builder_.AddSource(waveIn, role.ComponentType, role.LineName), i);
      }
    }
    // Boosts come last because AddBoost searches the lines already built.
    for (std::size_t boost : boosts) AddBoost(boost);
  }

  // Bindings hold element indices, so they are valid only against the same element list in the
  // same order.
  AlsaMixerLayout Result() const { return {builder_.Build(), bindings_}; }

 private:
  static bool HasPlayback(const AlsaElementInfo& e) { return e.PlaybackVolume || e.PlaybackSwitch; }
  static bool HasCapture(const AlsaElementInfo& e) { return e.CaptureVolume || e.CaptureSwitch; }

  void Bind(uint32_t controlID, std::size_t element, AlsaBinding kind) {
    bindings_[controlID] = AlsaBoundControl{element, kind};
  }

  void AddPlaybackControls(uint32_t lineID, std::size_t i) {
    const std::string name = RoleOfAlsaElement(elements_[i].Name).LineName;
    if (elements_[i].PlaybackVolume) {
      Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_VOLUME, name + " Volume"), i,
           AlsaBinding::PlaybackVolume);
    }
    if (elements_[i].PlaybackSwitch) {
      Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_MUTE, name + " Mute"), i, AlsaBinding::PlaybackMute);
    }
  }

  void AddCaptureControls(uint32_t lineID, std::size_t i) {
    const std::string name = RoleOfAlsaElement(elements_[i].Name).LineName;
    if (elements_[i].CaptureVolume) {
      Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_VOLUME, name + " Volume"), i,
           AlsaBinding::CaptureVolume);
    }
    // An exclusive capture switch picks the source rather than muting it.
    if (elements_[i].CaptureSwitch && !elements_[i].CaptureSwitchExclusive) {
      Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_MUTE, name + " Mute"), i, AlsaBinding::CaptureMute);
    }
  }

  // "Mic Boost" becomes the switch "Microphone Boost" on the lines of the boosted element
  // ("Microphone"); when no line carries that name, on every line of its kind.
  void AddBoost(std::size_t boost) {
    // Example: "Mic Boost" gives "Mic", whose role is the microphone type named "Microphone". A
    // playback and a capture line both named "Microphone" each get "Microphone Boost". If only
    // "Front Microphone" lines exist, every microphone-type line gets it. With no line of that
    // type, nothing is added.
    const AlsaElementRole role = RoleOfAlsaElement(BoostedElementName(elements_[boost].Name));
    // One snapshot per boost suffices since boosts add controls, never lines.
    const MixerModel model = builder_.Build();
    std::vector<uint32_t> named, ofKind;
    for (const MixerModelLine* line : model.AllLines()) {
      if (line->Info.ComponentType != role.ComponentType) continue;
      ofKind.push_back(line->Info.LineID);
      if (line->Info.Name == role.LineName) named.push_back(line->Info.LineID);
    }
    for (uint32_t lineID : named.empty() ? ofKind : named) {
      Bind(builder_.AddControl(lineID, MIXERCONTROL_CONTROLTYPE_ONOFF, role.LineName + " Boost"), boost,
           AlsaBinding::Boost);
    }
  }

  const std::vector<AlsaElementInfo>& elements_;
  MixerModelBuilder builder_;
  std::map<uint32_t, AlsaBoundControl> bindings_;
};

}  // namespace

AlsaMixerLayout LayOutAlsaElements(const std::vector<AlsaElementInfo>& elements) {
  return Layout(elements).Result();
}

AlsaElementRole RoleOfAlsaElement(const std::string& elementName) {
  std::vector<std::string> words = Words(elementName);
  // Table order decides, and each phrase is tried at every position before the next. "Stereo Mix"
  // thus stays "Stereo Mix" instead of its "Mix" becoming "Stereo Stereo Mix". For "Front Mic",
  // "Mic" matches at position 1, giving "Front Microphone".
  for (const NameRole& role : kNameRoles) {
    const std::vector<std::string> phrase = Words(role.Words);
    for (std::size_t at = 0; at + phrase.size() <= words.size(); ++at) {
      if (!std::equal(phrase.begin(), phrase.end(), words.begin() + static_cast<long>(at), SameWord)) continue;
      words.erase(words.begin() + static_cast<long>(at), words.begin() + static_cast<long>(at + phrase.size()));
      words.insert(words.begin() + static_cast<long>(at), role.LineWords);
      return {role.ComponentType, MixerName(Joined(words))};
    }
  }
  // Unlike rewritten names, which come out single-spaced, an unmatched name keeps its original
  // spacing.
  return {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, MixerName(elementName)};
}

std::string BoostedElementName(const std::string& elementName) {
  std::vector<std::string> words = Words(elementName);
  // The match ignores case. A lone "Boost" boosts nothing, and the word must end the name: "Mic
  // Boost 1" gives empty.
  if (words.size() < 2 || !SameWord(words.back(), "Boost")) return {};
  words.pop_back();
  return Joined(words);
}
