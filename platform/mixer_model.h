#pragma once
// The lines and controls of one mixer device as plain data, and a device that answers the
// structural queries from it. The in-memory mixer and the ALSA mixer both describe their
// devices this way; they differ only in where control values live.

#include <string>
#include <vector>

#include "platform/mixer.h"

struct MixerModelControl {
  MixerControl Info;
  std::vector<std::string> Items;  // item names of a multiple-item control
};

struct MixerModelLine {
  MixerLine Info;
  std::vector<MixerModelControl> Controls;
};

struct MixerModelDestination {
  MixerModelLine Line;
  std::vector<MixerModelLine> Sources;
};

struct MixerModel {
  std::vector<MixerModelDestination> Destinations;

  const MixerModelLine* FindLine(uint32_t lineID) const;
  const MixerModelControl* FindControl(uint32_t controlID) const;
  // Lines in the order the component-type lookup walks them: each destination, then its sources.
  std::vector<const MixerModelLine*> AllLines() const;
  // The number of value cells a control holds: one per item, at least one.
  std::size_t ValueCount(uint32_t controlID) const;
};

// Builds a model with unique line and control identifiers and consistent counts.
class MixerModelBuilder {
 public:
  uint32_t AddDestination(uint32_t componentType, const std::string& name);  // destination index
  uint32_t DestinationLineID(uint32_t destination) const;
  uint32_t AddSource(uint32_t destination, uint32_t componentType, const std::string& name);  // line ID
  uint32_t AddControl(uint32_t lineID, uint32_t controlType, const std::string& name,
                      std::vector<std::string> items = {});  // control ID
  MixerModel Build() const { return model_; }

 private:
  MixerModelLine* MutableLine(uint32_t lineID);
  MixerModel model_;
  uint32_t nextControlID_ = 1;
};

// Structure queries answered from a model; control values are the subclass's business.
class MixerModelDevice : public MixerDevice {
 public:
  explicit MixerModelDevice(MixerModel model) : model_(std::move(model)) {}
  uint32_t DestinationCount() const override;
  std::optional<MixerLine> DestinationLine(uint32_t destination) const override;
  std::optional<MixerLine> SourceLine(uint32_t destination, uint32_t source) const override;
  std::optional<MixerLine> LineByComponentType(uint32_t componentType) const override;
  std::optional<std::vector<MixerControl>> LineControls(uint32_t lineID) const override;
  std::optional<MixerControl> LineControlByType(uint32_t lineID, uint32_t controlType) const override;
  std::optional<std::vector<std::string>> ControlItemNames(uint32_t controlID) const override;

 protected:
  const MixerModel& Model() const { return model_; }

 private:
  MixerModel model_;
};
