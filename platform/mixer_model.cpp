/*
 * Holds a mixer in memory. MixerModelBuilder adds destinations, sources and controls, assigns
 * their IDs and keeps cConnections and cControls in step. MixerModelDevice answers the MixerDevice
 * queries from the built model. Lookups by ID walk AllLines, which lists every destination line
 * before any source line, so a destination wins over a source of the same component type. Names
 * are cut with MixerName as they are added.
 */
#include "platform/mixer_model.h"

namespace {

// Destination lines get IDs 0xFFFF0000 + index and sources (index << 16) + source, so an ID
// tells where its line sits, as the classic mixer numbers them.
constexpr uint32_t kDestinationIDBase = 0xFFFF0000u;

}  // namespace

// A linear search; null when no line has the ID.
const MixerModelLine* MixerModel::FindLine(uint32_t lineID) const {
  for (const MixerModelLine* line : AllLines()) {
    if (line->Info.LineID == lineID) return line;
  }
  return nullptr;
}

// Searches every line's controls and returns the first match, or null.
const MixerModelControl* MixerModel::FindControl(uint32_t controlID) const {
  for (const MixerModelLine* line : AllLines()) {
    for (const MixerModelControl& control : line->Controls) {
      if (control.Info.ControlID == controlID) return &control;
    }
  }
  return nullptr;
}

// The pointers point into Destinations and their Sources vectors, so they last only until a
// destination or source is added.
std::vector<const MixerModelLine*> MixerModel::AllLines() const {
  std::vector<const MixerModelLine*> lines;
  for (const MixerModelDestination& destination : Destinations) lines.push_back(&destination.Line);
  for (const MixerModelDestination& destination : Destinations) {
    for (const MixerModelLine& source : destination.Sources) lines.push_back(&source);
  }
  return lines;
}

uint32_t MixerModelBuilder::AddDestination(uint32_t componentType, const std::string& name) {
  // The new destination's index is the current count, so destination 2 gets ID 0xFFFF0002.
  const auto index = static_cast<uint32_t>(model_.Destinations.size());
  MixerModelDestination destination;
  destination.Line.Info.Destination = index;
  destination.Line.Info.LineID = kDestinationIDBase + index;
  destination.Line.Info.ComponentType = componentType;
  destination.Line.Info.Name = MixerName(name);
  model_.Destinations.push_back(std::move(destination));
  return index;
}

uint32_t MixerModelBuilder::DestinationLineID(uint32_t destination) const {
  // Computed without checking that the destination exists.
  return kDestinationIDBase + destination;
}

uint32_t MixerModelBuilder::AddSource(uint32_t destination, uint32_t componentType,
                                      const std::string& name) {
  // at() throws std::out_of_range for an unknown destination.
  MixerModelDestination& owner = model_.Destinations.at(destination);
  MixerModelLine source;
  source.Info.Destination = destination;
  source.Info.Source = static_cast<uint32_t>(owner.Sources.size());
  // The third source (index 2) of destination 1 gets ID 0x00010002.
  source.Info.LineID = (destination << 16) + source.Info.Source;
  source.Info.ComponentType = componentType;
  source.Info.Name = MixerName(name);
  owner.Sources.push_back(std::move(source));
  // Keeps the destination's cConnections equal to its source count.
  owner.Line.Info.cConnections = static_cast<uint32_t>(owner.Sources.size());
  return owner.Sources.back().Info.LineID;
}

uint32_t MixerModelBuilder::AddControl(uint32_t lineID, uint32_t controlType, const std::string& name,
                                       std::vector<std::string> items) {
  MixerModelLine* line = MutableLine(lineID);
  // Returns 0 when no line has the ID, and adds nothing.
  if (line == nullptr) return 0;
  MixerModelControl control;
  control.Info.ControlID = nextControlID_++;
  control.Info.ControlType = controlType;
  // A control without items counts 0 items, which marks it single-valued.
  control.Info.cMultipleItems = static_cast<uint32_t>(items.size());
  control.Info.Name = MixerName(name);
  for (std::string& item : items) control.Items.push_back(MixerName(item));
  line->Controls.push_back(std::move(control));
  line->Info.cControls = static_cast<uint32_t>(line->Controls.size());
  return line->Controls.back().Info.ControlID;
}

MixerModelLine* MixerModelBuilder::MutableLine(uint32_t lineID) {
  // The const_cast is sound because the builder owns model_ as non-const.
  return const_cast<MixerModelLine*>(model_.FindLine(lineID));
}

uint32_t MixerModelDevice::DestinationCount() const {
  return static_cast<uint32_t>(model_.Destinations.size());
}

std::optional<MixerLine> MixerModelDevice::DestinationLine(uint32_t destination) const {
  if (destination >= model_.Destinations.size()) return std::nullopt;
  return model_.Destinations[destination].Line.Info;
}

std::optional<MixerLine> MixerModelDevice::SourceLine(uint32_t destination, uint32_t source) const {
  if (destination >= model_.Destinations.size()) return std::nullopt;
  const auto& sources = model_.Destinations[destination].Sources;
  if (source >= sources.size()) return std::nullopt;
  return sources[source].Info;
}

std::optional<MixerLine> MixerModelDevice::LineByComponentType(uint32_t componentType) const {
  for (const MixerModelLine* line : model_.AllLines()) {
    // Returns the first match in AllLines order.
    if (line->Info.ComponentType == componentType) return line->Info;
  }
  return std::nullopt;
}

std::optional<std::vector<MixerControl>> MixerModelDevice::LineControls(uint32_t lineID) const {
  const MixerModelLine* line = model_.FindLine(lineID);
  if (line == nullptr) return std::nullopt;
  std::vector<MixerControl> controls;
  for (const MixerModelControl& control : line->Controls) controls.push_back(control.Info);
  return controls;
}

std::optional<MixerControl> MixerModelDevice::LineControlByType(uint32_t lineID,
                                                                uint32_t controlType) const {
  const MixerModelLine* line = model_.FindLine(lineID);
  if (line == nullptr) return std::nullopt;
  for (const MixerModelControl& control : line->Controls) {
    if (control.Info.ControlType == controlType) return control.Info;
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> MixerModelDevice::ControlItemNames(uint32_t controlID) const {
  const MixerModelControl* control = model_.FindControl(controlID);
  if (control == nullptr) return std::nullopt;
  // Empty for a single-value control.
  return control->Items;
}

std::size_t MixerModel::ValueCount(uint32_t controlID) const {
  const MixerModelControl* control = FindControl(controlID);
  // At least one value: an unknown control or one without items counts 1, and a three-item
  // selector counts 3.
  if (control == nullptr || control->Items.empty()) return 1;
  return control->Items.size();
}
