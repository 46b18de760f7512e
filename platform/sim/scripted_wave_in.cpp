/*
 * Scripted wave-in: a source whose Read blocks until the test pushes sound, reports an overrun,
 * interrupts or unplugs it, and a wrapper that puts scripted failures and counters in front of a
 * ThreadedWaveIn that owns the source. All source state is guarded by mutex_, and every change
 * notifies changed_ so that a blocked Read checks its condition again.
 */
#include "platform/sim/scripted_wave_in.h"

#include <algorithm>
#include <utility>

long ScriptedWaveInSource::Read(uint8_t* data, long frames) {
  std::unique_lock lock(mutex_);
  // Set only while Read is blocked, so a test can poll ReaderWaiting() to know the device thread
  // has taken what was pushed and is waiting again.
  readerWaiting_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] {
    return interruptPending_ || unplugged_ || lostFrames_ > 0 || pending_.size() >= blockAlign;
  });
  readerWaiting_ = false;
  // Unplugging wins over an interrupt and over pending sound; -1 reports the device lost, and 0
  // reports an interrupt or a loss still to be taken.
  if (unplugged_) return -1;
  if (interruptPending_) {
    interruptPending_ = false;
    return 0;
  }
  // Sound pushed after an overrun is read only once the loss has been reported.
  if (lostFrames_ > 0 && !lossPending_) return 0;
  // Example with blockAlign 4: with 10 bytes pending, Overrun(100) sets bytesBeforeLoss_ to 10; a
  // Read of 8 frames takes 2 frames (8 bytes), which leaves 2 bytes, less than a frame, so
  // lossPending_ clears and TakeLostFrames now returns 100.
  const size_t readable = lossPending_ ? bytesBeforeLoss_ : pending_.size();
  const long available = static_cast<long>(readable / blockAlign);
  const long taken = std::min(frames, available);
  const auto bytes = static_cast<size_t>(taken) * blockAlign;
  std::copy_n(pending_.begin(), bytes, data);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(bytes));
  if (lossPending_) {
    bytesBeforeLoss_ -= bytes;
    if (bytesBeforeLoss_ < blockAlign) lossPending_ = false;  // the loss is next: report it
  }
  return taken;
}

uint32_t ScriptedWaveInSource::TakeLostFrames() {
  std::lock_guard lock(mutex_);
  // While sound from before the loss is still unread, the loss stays hidden, so the caller sees
  // sound and loss in the order they happened.
  if (lossPending_) return 0;
  return std::exchange(lostFrames_, 0);
}

int64_t ScriptedWaveInSource::CaptureClockUs() {
  std::lock_guard lock(mutex_);
  return clockUs_;
}

void ScriptedWaveInSource::Overrun(uint32_t frames) {
  std::lock_guard lock(mutex_);
  lostFrames_ += frames;
  bytesBeforeLoss_ = pending_.size();
  lossPending_ = bytesBeforeLoss_ >= blockAlign;
  changed_.notify_all();
}

void ScriptedWaveInSource::SetClock(int64_t microseconds) {
  std::lock_guard lock(mutex_);
  clockUs_ = microseconds;
}

void ScriptedWaveInSource::Interrupt() {
  std::lock_guard lock(mutex_);
  interruptPending_ = true;
  changed_.notify_all();
}

void ScriptedWaveInSource::Push(const std::vector<uint8_t>& bytes) {
  std::lock_guard lock(mutex_);
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  changed_.notify_all();
}

void ScriptedWaveInSource::Unplug() {
  std::lock_guard lock(mutex_);
  unplugged_ = true;
  changed_.notify_all();
}

bool ScriptedWaveInSource::ReaderWaiting() {
  std::lock_guard lock(mutex_);
  return readerWaiting_;
}

// The threaded device with the scripted failures in front of it.
class ScriptedWaveIn : public IWaveIn {
 public:
  ScriptedWaveIn(ScriptedWaveInSystem* system, std::unique_ptr<ThreadedWaveIn> device)
      : system_(system), device_(std::move(device)) {}
  ~ScriptedWaveIn() override {
    // The device owns the source, so source_ is cleared only after the device is gone; from then
    // on source() returns null.
    device_.reset();
    system_->source_.store(nullptr);
  }

  MMRESULT PrepareHeader(WAVEHDR* header) override {
    if (system_->failures.prepare != MMSYSERR_NOERROR) return system_->failures.prepare;
    return device_->PrepareHeader(header);
  }
  MMRESULT AddBuffer(WAVEHDR* header) override {
    // Every call is counted, the failing ones too; only the first two calls' buffer lengths are
    // recorded, and not when those calls fail.
    const int call = ++system_->addBufferCalls;
    const int failFrom = system_->failures.addBufferFailsFromCall;
    if (failFrom > 0 && call >= failFrom) return MMSYSERR_NOMEM;
    if (call <= 2) system_->addedBufferLengths.push_back(header->dwBufferLength);
    return device_->AddBuffer(header);
  }
  MMRESULT Start() override {
    if (system_->failures.start != MMSYSERR_NOERROR) return system_->failures.start;
    return device_->Start();
  }
  MMRESULT Reset() override {
    ++system_->resetCalls;
    return device_->Reset();
  }
  MMRESULT Close() override {
    ++system_->closeCalls;
    return device_->Close();
  }

 private:
  ScriptedWaveInSystem* system_;
  std::unique_ptr<ThreadedWaveIn> device_;
};

MMRESULT ScriptedWaveInSystem::QueryFormat(int deviceId, const WAVEFORMATEX& format) {
  lastDeviceId = deviceId;
  lastFormat = format;
  return failures.query;
}

MMRESULT ScriptedWaveInSystem::Open(int deviceId, const WAVEFORMATEX& format,
                                    WaveInCallback callback, std::unique_ptr<IWaveIn>* device) {
  lastDeviceId = deviceId;
  lastFormat = format;
  if (failures.open != MMSYSERR_NOERROR) return failures.open;
  auto source = std::make_unique<ScriptedWaveInSource>();
  source->blockAlign = format.nBlockAlign;
  source_.store(source.get());
  *device = std::make_unique<ScriptedWaveIn>(
      this, std::make_unique<ThreadedWaveIn>(format, std::move(callback), std::move(source)));
  return MMSYSERR_NOERROR;
}
