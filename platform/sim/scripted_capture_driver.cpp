/*
 * Provides a capture driver whose behaviour is scripted through ScriptedCaptureDriverSystem. The
 * system holds the starting format, the driver list, the failure switches and the last format and
 * sequence setup applied. Connect creates a driver and records it as driver_ under mutex_, and the
 * driver clears that pointer under the same mutex when destroyed. Frames and the unplug notice are
 * pushed through the system, which reaches the connected driver only while holding the mutex. A
 * driver delivers frames only after StartSequenceNoFile and while the device is not unplugged.
 */
#include "platform/sim/scripted_capture_driver.h"

// The driver copies the system's format once, so changing the system format later does not affect
// a driver already connected.
ScriptedCaptureDriver::ScriptedCaptureDriver(ScriptedCaptureDriverSystem* system) : system_(system) {
  header_ = system->format;
}

// Clearing driver_ under mutex_ means a delivery from the system either completes before
// destruction or finds no driver.
ScriptedCaptureDriver::~ScriptedCaptureDriver() {
  capturing_ = false;
  std::lock_guard lock(system_->mutex_);
  system_->driver_ = nullptr;
}

size_t ScriptedCaptureDriver::VideoFormatSize() {
  return system_->failures.videoFormatSizeZero ? 0 : CaptureDriverBase::VideoFormatSize();
}

bool ScriptedCaptureDriver::GetVideoFormat(void* format, size_t size) {
  return !system_->failures.getVideoFormat && CaptureDriverBase::GetVideoFormat(format, size);
}

// lastSetFormat takes header_ only when both the failure switch and the base call let the set
// succeed.
bool ScriptedCaptureDriver::SetVideoFormat(const void* format, size_t size) {
  if (system_->failures.setVideoFormat || !CaptureDriverBase::SetVideoFormat(format, size)) return false;
  system_->lastSetFormat = header_;
  return true;
}

bool ScriptedCaptureDriver::GetSequenceSetup(CAPTUREPARMS* parms) {
  return !system_->failures.getSequenceSetup && CaptureDriverBase::GetSequenceSetup(parms);
}

bool ScriptedCaptureDriver::SetSequenceSetup(const CAPTUREPARMS& parms) {
  if (system_->failures.setSequenceSetup || !CaptureDriverBase::SetSequenceSetup(parms)) return false;
  system_->lastSetParms = parms;
  return true;
}

bool ScriptedCaptureDriver::SetFrameCallback(FrameCallback callback) {
  // Detaching always works, as it must during clean-up.
  if (callback && system_->failures.setFrameCallback) return false;
  return CaptureDriverBase::SetFrameCallback(std::move(callback));
}

bool ScriptedCaptureDriver::StartSequenceNoFile() {
  if (system_->failures.startSequence) return false;
  capturing_ = true;
  return true;
}

// Every format is accepted unchanged.
bool ScriptedCaptureDriver::AcceptFormat(BITMAPINFOHEADER&) { return true; }

// Frames before StartSequenceNoFile, once destruction has begun, or while unplugged are refused
// with false. The header points at the caller's buffer, with both its length and bytes used set to
// the full size.
bool ScriptedCaptureDriver::DeliverFrame(const uint8_t* data, uint32_t size, uint32_t timeCaptured) {
  if (!capturing_ || system_->unplugged()) return false;
  VIDEOHDR frame;
  frame.lpData = data;
  frame.dwBufferLength = size;
  frame.dwBytesUsed = size;
  frame.dwTimeCaptured = timeCaptured;
  return CaptureDriverBase::DeliverFrame(frame);
}

// The default format is 640x480, 24-bit uncompressed RGB: 640*480*3 = 921600 bytes per image.
ScriptedCaptureDriverSystem::ScriptedCaptureDriverSystem() {
  format.biWidth = 640;
  format.biHeight = 480;
  format.biBitCount = 24;
  format.biCompression = BI_RGB;
  format.biSizeImage = 640 * 480 * 3;
}

bool ScriptedCaptureDriverSystem::GetDriverDescription(int index, std::string* name,
                                                       std::string* version) {
  if (index < 0 || index >= static_cast<int>(drivers.size())) return false;
  *name = drivers[static_cast<size_t>(index)].name;
  *version = drivers[static_cast<size_t>(index)].version;
  return true;
}

// connectCalls counts every attempt, refused ones included: with connectFailures = 2 the first two
// calls return null and the third connects. An index out of range also returns null.
std::unique_ptr<ICaptureDriver> ScriptedCaptureDriverSystem::Connect(int index) {
  ++connectCalls;
  if (connectCalls <= failures.connectFailures) return nullptr;
  if (index < 0 || index >= static_cast<int>(drivers.size())) return nullptr;
  lastConnectedIndex = index;
  auto driver = std::make_unique<ScriptedCaptureDriver>(this);
  std::lock_guard lock(mutex_);
  driver_ = driver.get();
  return driver;
}

bool ScriptedCaptureDriverSystem::anyDriverConnected() const {
  std::lock_guard lock(mutex_);
  return driver_ != nullptr;
}

// exchange sends the end notice only on the first unplug, even if called twice; with no driver
// connected the device is still marked unplugged.
void ScriptedCaptureDriverSystem::UnplugDevice() {
  std::lock_guard lock(mutex_);
  if (!unplugged_.exchange(true) && driver_) driver_->DeliverEnd("scripted camera: unplugged");
}

// Clearing connectFailures lets the next Connect succeed whatever connectCalls has reached, and
// clearing the flag lets frames be delivered again.
void ScriptedCaptureDriverSystem::PlugBackIn() {
  std::lock_guard lock(mutex_);
  failures.connectFailures = 0;
  unplugged_ = false;
}

// False when no driver is connected or the driver refuses the frame.
bool ScriptedCaptureDriverSystem::DeliverFrame(const uint8_t* data, uint32_t size,
                                               uint32_t timeCaptured) {
  // Held during the delivery, so the driver cannot be destroyed under it.
  std::lock_guard lock(mutex_);
  return driver_ && driver_->DeliverFrame(data, size, timeCaptured);
}
