/*
 * Keeps mixer control values per device in a shared DeviceState that both MemoryMixerSystem and
 * every device opened from it point to. Values set through the system therefore show through open
 * devices, and writes made through a device are visible to the system. A control never written
 * reads as zeros, one per value the model declares. Failures are switched on per device for
 * opening and per control for reads and writes, and take effect on the next call.
 */
#include "platform/sim/memory_mixer.h"

#include <stdexcept>

namespace {

class MemoryMixerDevice : public MixerModelDevice {
 public:
  explicit MemoryMixerDevice(std::shared_ptr<MemoryMixerSystem::DeviceState> state)
      : MixerModelDevice(state->Model), state_(std::move(state)) {}

  // Unknown controls and controls in FailingReads answer empty; a control never stored reads as
  // ValueCount zeros.
  std::optional<std::vector<uint32_t>> ControlValues(uint32_t controlID) const override {
    if (Model().FindControl(controlID) == nullptr || state_->FailingReads.count(controlID)) {
      return std::nullopt;
    }
    auto found = state_->Values.find(controlID);
    if (found == state_->Values.end()) return std::vector<uint32_t>(Model().ValueCount(controlID), 0);
    return found->second;
  }

  // A write must name a known control and carry exactly ValueCount values; only accepted writes
  // are stored and counted.
  bool SetControlValues(uint32_t controlID, const std::vector<uint32_t>& values) override {
    if (Model().FindControl(controlID) == nullptr || state_->FailingWrites.count(controlID) ||
        values.size() != Model().ValueCount(controlID)) {
      return false;
    }
    state_->Values[controlID] = values;
    ++state_->Writes[controlID];
    return true;
  }

 private:
  std::shared_ptr<MemoryMixerSystem::DeviceState> state_;
};

}  // namespace

// Device numbers are indices into devices_, so the first device added is 0.
int MemoryMixerSystem::AddDevice(MixerModel model) {
  auto state = std::make_shared<DeviceState>();
  state->Model = std::move(model);
  devices_.push_back(std::move(state));
  return static_cast<int>(devices_.size()) - 1;
}

// Throws std::out_of_range for any number outside 0..DeviceCount()-1.
MemoryMixerSystem::DeviceState& MemoryMixerSystem::State(int device) const {
  if (device < 0 || device >= static_cast<int>(devices_.size())) {
    throw std::out_of_range("no such memory mixer device");
  }
  return *devices_[device];
}

// Stores the values as given, with no check of control or count and without adding to the write
// count.
void MemoryMixerSystem::SetValues(int device, uint32_t controlID, std::vector<uint32_t> values) {
  State(device).Values[controlID] = std::move(values);
}

std::vector<uint32_t> MemoryMixerSystem::Values(int device, uint32_t controlID) const {
  const DeviceState& state = State(device);
  auto found = state.Values.find(controlID);
  if (found != state.Values.end()) return found->second;
  return std::vector<uint32_t>(state.Model.ValueCount(controlID), 0);
}

int MemoryMixerSystem::WriteCount(int device, uint32_t controlID) const {
  const DeviceState& state = State(device);
  auto found = state.Writes.find(controlID);
  return found == state.Writes.end() ? 0 : found->second;
}

void MemoryMixerSystem::FailOpen(int device) { State(device).OpenFails = true; }
void MemoryMixerSystem::FailWrites(int device, uint32_t controlID) {
  State(device).FailingWrites.insert(controlID);
}
void MemoryMixerSystem::FailReads(int device, uint32_t controlID) {
  State(device).FailingReads.insert(controlID);
}

int MemoryMixerSystem::DeviceCount() { return static_cast<int>(devices_.size()); }

// Every device opened shares the same state, so two opens of one number are two views of one set
// of values.
std::unique_ptr<MixerDevice> MemoryMixerSystem::Open(int deviceNumber) {
  if (deviceNumber < 0 || deviceNumber >= DeviceCount() || devices_[deviceNumber]->OpenFails) {
    return nullptr;
  }
  return std::make_unique<MemoryMixerDevice>(devices_[deviceNumber]);
}
