// How ALSA element names become mixer lines the recording-source words recognise, and how long
// names are cut to the mixer's name field.
#include <gtest/gtest.h>

#include "audio/mixer_control.h"
#include "platform/linux/alsa_mixer.h"

namespace {

// Maps each element name to a component type and a line name. Abbreviations are expanded only as
// whole words, and unknown names keep their text with an undefined type.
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

// Names made from selector items must satisfy SourceNameMatches for the source they stand for, and
// "Mono Mix" must not pass as the stereo mix.
TEST(AlsaElementRoleTest, SelectorItemsReadAsTheSourcesTheChoicesLookFor) {
  EXPECT_TRUE(SourceNameMatches(kSourceMicrophone, RoleOfAlsaElement("Rear Mic").LineName));
  EXPECT_TRUE(SourceNameMatches(kSourceStereoMix, RoleOfAlsaElement("Mix").LineName));
  EXPECT_TRUE(SourceNameMatches(kSourceMonoMix, RoleOfAlsaElement("Mono Mix").LineName));
  EXPECT_FALSE(SourceNameMatches(kSourceStereoMix, RoleOfAlsaElement("Mono Mix").LineName));
}

// Cut to 63 bytes at a character boundary. 22 three-byte characters keep 21 (63 bytes). With a
// leading 'a', only 20 are kept (61 bytes), because a 21st would end at byte 64.
TEST(MixerNameTest, LongNamesAreCutWithoutSplittingACharacter) {
  EXPECT_EQ(MixerName("Master"), "Master");
  EXPECT_EQ(MixerName(std::string(70, 'a')), std::string(63, 'a'));
  // 21 three-byte characters are 63 bytes and fit; one more is cut whole.
  std::string chinese;
  for (int i = 0; i < 22; ++i) chinese += "麦";
  EXPECT_EQ(MixerName(chinese), chinese.substr(0, 63));
  EXPECT_EQ(MixerName("a" + chinese), "a" + chinese.substr(0, 60));
}

}  // namespace
