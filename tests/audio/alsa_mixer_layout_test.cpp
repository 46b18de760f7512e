// How the elements of an ALSA mixer are laid out as mixer lines the recording-source operations
// can drive, how element names become line names, and how long names are cut.
#include <gtest/gtest.h>

#include "audio/mixer_control.h"
#include "platform/linux/alsa_mixer_layout.h"
#include "platform/sim/memory_mixer.h"
#include "tests/simulated_platform.h"

namespace {

// Each element name maps to a component type and a line name. "Mic" is expanded as a whole word
// even inside longer names, unknown names keep their text with an undefined type, and "Mickey"
// shows that a matching prefix alone is not enough.
TEST(AlsaElementRoleTest, ElementsBecomeLinesOfTheirKind) {
  struct Row {
    const char* Element;
    uint32_t ComponentType;
    const char* LineName;
  };
  const Row rows[] = {
      {"PCM", MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave"},
      {"Mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone"},
      {"Front Mic", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Front Microphone"},
      {"Internal Mic 1", MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Internal Microphone 1"},
      {"Line", MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In"},
      {"CD", MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio"},
      {"Aux", MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY, "Auxiliary"},
      {"Beep", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER, "PC Speaker"},
      {"PC Speaker", MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER, "PC Speaker"},
      {"Mix", MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix"},
      {"Mono Mix", MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Mono Mix"},
      {"Headphone", MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "Headphone"},
      {"Mickey", MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "Mickey"},  // whole words only
  };
  for (const Row& row : rows) {
    const AlsaElementRole role = RoleOfAlsaElement(row.Element);
    EXPECT_EQ(role.ComponentType, row.ComponentType) << row.Element;
    EXPECT_EQ(role.LineName, row.LineName) << row.Element;
  }
}

// Line names made from element names must satisfy SourceNameMatches for their source. "Mono Mix"
// must not count as the stereo mix even though it contains "Mix".
TEST(AlsaElementRoleTest, SelectorItemsReadAsTheSourcesTheChoicesLookFor) {
  EXPECT_TRUE(SourceNameMatches(kSourceMicrophone, RoleOfAlsaElement("Rear Mic").LineName));
  EXPECT_TRUE(SourceNameMatches(kSourceStereoMix, RoleOfAlsaElement("Mix").LineName));
  EXPECT_TRUE(SourceNameMatches(kSourceMonoMix, RoleOfAlsaElement("Mono Mix").LineName));
  EXPECT_FALSE(SourceNameMatches(kSourceStereoMix, RoleOfAlsaElement("Mono Mix").LineName));
}

// Names are cut to at most 63 bytes on a UTF-8 boundary. 70 'a' give 63. 22 three-byte characters
// (66 bytes) give the first 21 (63 bytes). With a leading 'a', only 20 characters fit, 1 + 60 = 61
// bytes, because a 21st would end at byte 64.
TEST(MixerNameTest, LongNamesAreCutWithoutSplittingACharacter) {
  EXPECT_EQ(MixerName("Master"), "Master");
  EXPECT_EQ(MixerName(std::string(70, 'a')), std::string(63, 'a'));
  // 21 three-byte characters are 63 bytes and fit; one more is cut whole.
  std::string chinese;
  for (int i = 0; i < 22; ++i) chinese += "麦";
  EXPECT_EQ(MixerName(chinese), chinese.substr(0, 63));
  EXPECT_EQ(MixerName("a" + chinese), "a" + chinese.substr(0, 60));
}

// Sets each capability flag by a substring search over the space-separated capability words.
AlsaElementInfo Element(const char* name, const char* capabilities, std::vector<std::string> items = {}) {
  const std::string caps = capabilities;
  auto has = [&caps](const char* word) { return caps.find(word) != std::string::npos; };
  AlsaElementInfo info;
  info.Name = name;
  info.PlaybackVolume = has("pvolume");
  info.PlaybackSwitch = has("pswitch");
  info.CaptureVolume = has("cvolume");
  info.CaptureSwitch = has("cswitch");
  info.CaptureSwitchExclusive = has("cexclusive");
  info.CaptureEnum = has("cenum");
  info.EnumItems = std::move(items);
  return info;
}

// Gives readable names to control and component types, so a failure prints words; any other value
// prints as its number.
std::string TypeName(uint32_t type) {
  switch (type) {
    case MIXERCONTROL_CONTROLTYPE_VOLUME: return "volume";
    case MIXERCONTROL_CONTROLTYPE_MUTE: return "mute";
    case MIXERCONTROL_CONTROLTYPE_ONOFF: return "on/off";
    case MIXERCONTROL_CONTROLTYPE_MUX: return "selector";
    case MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED: return "undefined";
    case MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT: return "wave out";
    case MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE: return "microphone";
    default: return std::to_string(type);
  }
}

// One "name: type" entry per control, in the line's control order, so a whole line can be compared
// with one vector.
std::vector<std::string> ControlSummary(const MixerModelLine& line) {
  std::vector<std::string> summary;
  for (const MixerModelControl& control : line.Controls) {
    summary.push_back(control.Info.Name + ": " + TypeName(control.Info.ControlType));
  }
  return summary;
}

std::string Summary(const MixerLine& line) { return line.Name + ": " + TypeName(line.ComponentType); }

// The elements of a typical analog codec, in the order ALSA lists them.
const std::vector<AlsaElementInfo> kCodecElements = {
    Element("Master", "pvolume pswitch"),
    Element("Headphone", "pvolume pswitch"),
    Element("PCM", "pvolume"),
    Element("Mic", "pvolume pswitch cvolume"),
    Element("Mic Boost", "pvolume"),
    Element("Capture", "cvolume cswitch"),
    Element("Capture Source", "cenum", {"Mic", "Line", "Mix", "Mono Mix"}),
    Element("Line", "cswitch cexclusive"),
};

// The speakers destination takes Master's volume and mute, with three sources in element order.
// Mic gives a volume, a mute and an on/off boost taken from "Mic Boost". Wave-in holds the
// selector first, its four items renamed through RoleOfAlsaElement, then Capture's volume and
// mute, with one source. Bindings map control IDs back to indices in kCodecElements: the selector
// to 6 ("Capture Source") and the boost to 4 ("Mic Boost").
TEST(AlsaMixerLayoutTest, ACodecBecomesSpeakersAndWaveInDestinations) {
  const AlsaMixerLayout layout = LayOutAlsaElements(kCodecElements);
  ASSERT_EQ(layout.Model.Destinations.size(), 2u);
  const MixerModelDestination& speakers = layout.Model.Destinations[0];
  const MixerModelDestination& waveIn = layout.Model.Destinations[1];

  EXPECT_EQ(speakers.Line.Info.ComponentType, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS);
  EXPECT_EQ(ControlSummary(speakers.Line), (std::vector<std::string>{"Master Volume: volume", "Master Mute: mute"}));
  ASSERT_EQ(speakers.Line.Info.cConnections, 3u);
  EXPECT_EQ(Summary(speakers.Sources[0].Info), "Headphone: undefined");
  EXPECT_EQ(Summary(speakers.Sources[1].Info), "Wave: wave out");
  EXPECT_EQ(Summary(speakers.Sources[2].Info), "Microphone: microphone");
  EXPECT_EQ(ControlSummary(speakers.Sources[2]),
            (std::vector<std::string>{"Microphone Volume: volume", "Microphone Mute: mute",
                                      "Microphone Boost: on/off"}));

  EXPECT_EQ(waveIn.Line.Info.ComponentType, MIXERLINE_COMPONENTTYPE_DST_WAVEIN);
  ASSERT_GE(waveIn.Line.Controls.size(), 1u);
  const MixerModelControl& selector = waveIn.Line.Controls.front();
  EXPECT_EQ(selector.Info.ControlType, MIXERCONTROL_CONTROLTYPE_MUX);
  EXPECT_EQ(selector.Info.cMultipleItems, 4u);
  EXPECT_EQ(selector.Items, (std::vector<std::string>{"Microphone", "Line In", "Stereo Mix", "Mono Mix"}));
  EXPECT_EQ(waveIn.Line.Info.cControls, 3u);  // selector, then the "Capture" volume and mute
  ASSERT_EQ(waveIn.Line.Info.cConnections, 1u);
  EXPECT_EQ(Summary(waveIn.Sources[0].Info), "Microphone: microphone");

  EXPECT_EQ(layout.Bindings.at(selector.Info.ControlID).Element, 6u);
  EXPECT_EQ(layout.Bindings.at(selector.Info.ControlID).Kind, AlsaBinding::Selector);
  const uint32_t boost = speakers.Sources[2].Controls[2].Info.ControlID;
  EXPECT_EQ(layout.Bindings.at(boost).Element, 4u);
  EXPECT_EQ(layout.Bindings.at(boost).Kind, AlsaBinding::Boost);
  // Controls[2] is the third wave-in control, the Capture mute.
  EXPECT_EQ(layout.Bindings.at(waveIn.Line.Controls[2].Info.ControlID).Kind, AlsaBinding::CaptureMute);
}

// Drives the generic recording-source operations against an in-memory mixer built from the layout.
// The selector holds one value per item, so choosing stereo mix sets index 2 of four, and choosing
// the microphone sets index 0.
TEST(AlsaMixerLayoutTest, TheMixerOperationsDriveTheLaidOutCodec) {
  auto mixers = std::make_shared<MemoryMixerSystem>();
  const AlsaMixerLayout layout = LayOutAlsaElements(kCodecElements);
  const int device = mixers->AddDevice(layout.Model);
  ScopedSimulatedPlatform platform;
  platform.UseMixers(mixers);
  const MixerModelDestination& waveIn = layout.Model.Destinations[1];
  const uint32_t selector = waveIn.Line.Controls.front().Info.ControlID;

  EXPECT_TRUE(SelectRecordingSource(kSourceStereoMix));
  EXPECT_EQ(mixers->Values(device, selector), (std::vector<uint32_t>{0, 0, 1, 0}));
  EXPECT_TRUE(SelectRecordingSource(kSourceMicrophone));
  EXPECT_EQ(mixers->Values(device, selector), (std::vector<uint32_t>{1, 0, 0, 0}));
  EXPECT_TRUE(SetRecordingVolume(kSourceMicrophone, 65535));
  EXPECT_TRUE(SetMicrophoneBoostSwitch(true));
  EXPECT_TRUE(SetPlaybackVolume(kPlaybackWaveOut, 100));
  EXPECT_EQ(GetPlaybackVolume(kPlaybackWaveOut), 100);
}

// A destination appears only when some element supports it: playback capability gives speakers,
// capture capability gives wave-in, and an element with neither gives no destination.
TEST(AlsaMixerLayoutTest, SmallMixersGetOnlyTheDestinationsTheyHave) {
  struct Row {
    const char* Name;
    std::vector<AlsaElementInfo> Elements;
    std::vector<uint32_t> Destinations;
  };
  const Row rows[] = {
      {"sound server", {Element("Master", "pvolume pswitch"), Element("Capture", "cvolume cswitch")},
       {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_DST_WAVEIN}},
      {"playback only", {Element("PCM", "pvolume")}, {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS}},
      {"capture only", {Element("Mic", "cvolume")}, {MIXERLINE_COMPONENTTYPE_DST_WAVEIN}},
      {"nothing usable", {Element("Auto-Mute Mode", "")}, {}},
  };
  // Compares only the destination types in order, so a row fails if any destination is extra,
  // missing or out of place.
  for (const Row& row : rows) {
    const AlsaMixerLayout layout = LayOutAlsaElements(row.Elements);
    std::vector<uint32_t> types;
    for (const MixerModelDestination& destination : layout.Model.Destinations) {
      types.push_back(destination.Line.Info.ComponentType);
    }
    EXPECT_EQ(types, row.Destinations) << row.Name;
  }
}

}  // namespace
