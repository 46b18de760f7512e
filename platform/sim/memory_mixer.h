#pragma once
// An in-memory mixer system for tests and the demo: devices described by models, control values
// kept in memory, and failures that can be switched on per device or per control.

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/mixer_model.h"

class MemoryMixerSystem : public MixerSystem {
 public:
  // Adds a device whose control values start at 0; answers its device number.
  int AddDevice(MixerModel model);

  void SetValues(int device, uint32_t controlID, std::vector<uint32_t> values);
  std::vector<uint32_t> Values(int device, uint32_t controlID) const;
  int WriteCount(int device, uint32_t controlID) const;

  void FailOpen(int device);
  void FailWrites(int device, uint32_t controlID);
  void FailReads(int device, uint32_t controlID);

  int DeviceCount() override;
  std::unique_ptr<MixerDevice> Open(int deviceNumber) override;

  struct DeviceState {
    MixerModel Model;
    std::map<uint32_t, std::vector<uint32_t>> Values;
    std::map<uint32_t, int> Writes;
    std::set<uint32_t> FailingWrites;
    std::set<uint32_t> FailingReads;
    bool OpenFails = false;
  };

 private:
  DeviceState& State(int device) const;
  std::vector<std::shared_ptr<DeviceState>> devices_;
};
