#pragma once
// Sound-card mixers in the shape of the classic mixer API: each mixer device has destination
// lines (speakers, wave-in), each destination has source lines, and every line carries
// controls (volume, mute, selector, boolean switches) whose values are 32-bit cells, one per
// item for a multiple-item control, applied to all channels alike.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Our own values of the mixer constants the audio path uses.
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_UNDEFINED = 0;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_LINE = 2;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_SPEAKERS = 4;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_DST_WAVEIN = 7;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED = 0x1000;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_DIGITAL = 0x1001;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_LINE = 0x1002;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE = 0x1003;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER = 0x1004;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE = 0x1006;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_PCSPEAKER = 0x1007;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_AUXILIARY = 0x1009;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_ANALOG = 0x100A;

inline constexpr uint32_t MIXERCONTROL_CONTROLTYPE_BOOLEAN = 0x20010000;
inline constexpr uint32_t MIXERCONTROL_CONTROLTYPE_ONOFF = 0x20010001;
inline constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUTE = 0x20010002;
inline constexpr uint32_t MIXERCONTROL_CONTROLTYPE_VOLUME = 0x50030001;
inline constexpr uint32_t MIXERCONTROL_CONTROLTYPE_MUX = 0x70010001;

// Line, control and item names fit a 64-character field with its terminator.
inline constexpr std::size_t MIXER_LONG_NAME_CHARS = 64;
inline constexpr uint32_t kMixerVolumeMaximum = 65535;

struct MixerLine {
  uint32_t Destination = 0;     // index of the destination this line belongs to
  uint32_t Source = 0;          // index among the destination's sources (0 for a destination)
  uint32_t LineID = 0;
  uint32_t ComponentType = 0;
  uint32_t cConnections = 0;    // number of source lines (destinations only)
  uint32_t cControls = 0;
  std::string Name;
};

struct MixerControl {
  uint32_t ControlID = 0;
  uint32_t ControlType = 0;
  uint32_t cMultipleItems = 0;  // items of a selector, 0 for a single-value control
  std::string Name;
};

// One opened mixer device. Closing is the destructor. Failed reads answer nullopt or false.
class MixerDevice {
 public:
  virtual ~MixerDevice() = default;
  virtual uint32_t DestinationCount() const = 0;
  virtual std::optional<MixerLine> DestinationLine(uint32_t destination) const = 0;
  virtual std::optional<MixerLine> SourceLine(uint32_t destination, uint32_t source) const = 0;
  // The first line of the component type: destinations first, then every destination's sources.
  virtual std::optional<MixerLine> LineByComponentType(uint32_t componentType) const = 0;
  virtual std::optional<std::vector<MixerControl>> LineControls(uint32_t lineID) const = 0;
  virtual std::optional<MixerControl> LineControlByType(uint32_t lineID, uint32_t controlType) const = 0;
  // One value per item for a multiple-item control, else one value.
  virtual std::optional<std::vector<uint32_t>> ControlValues(uint32_t controlID) const = 0;
  virtual bool SetControlValues(uint32_t controlID, const std::vector<uint32_t>& values) = 0;
  virtual std::optional<std::vector<std::string>> ControlItemNames(uint32_t controlID) const = 0;
};

// The mixer devices of the machine, numbered from 0.
class MixerSystem {
 public:
  virtual ~MixerSystem() = default;
  virtual int DeviceCount() = 0;
  virtual std::unique_ptr<MixerDevice> Open(int deviceNumber) = 0;  // nullptr on failure
};

// A name cut to what a mixer name field holds, never splitting a UTF-8 character.
std::string MixerName(const std::string& name);
