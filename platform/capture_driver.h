#pragma once
// Video capture drivers in the Video for Windows manner: a driver is connected by index, described
// by a bitmap header and capture parameters, and delivers every frame to a callback on a
// background thread of its own. Driver index N is position N of the device catalog's video list.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/device_catalog.h"

// Compression codes of the bitmap header: BI_RGB for uncompressed RGB, else a FourCC.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr uint32_t BI_RGB = 0;

// The picture format of a driver, laid out as the 40-byte Windows BITMAPINFOHEADER.
struct BITMAPINFOHEADER {
  uint32_t biSize = sizeof(BITMAPINFOHEADER);
  int32_t biWidth = 0;
  int32_t biHeight = 0;
  uint16_t biPlanes = 1;
  uint16_t biBitCount = 0;
  uint32_t biCompression = BI_RGB;
  uint32_t biSizeImage = 0;
  int32_t biXPelsPerMeter = 0;
  int32_t biYPelsPerMeter = 0;
  uint32_t biClrUsed = 0;
  uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Capture parameters, laid out as the 96-byte Windows CAPTUREPARMS.
struct CAPTUREPARMS {
  uint32_t dwRequestMicroSecPerFrame = 66667;
  int32_t fMakeUserHitOKToCapture = 0;
  uint32_t wPercentDropForError = 10;
  int32_t fYield = 0;
  uint32_t dwIndexSize = 0;
  uint32_t wChunkGranularity = 0;
  int32_t fUsingDOSMemory = 0;
  uint32_t wNumVideoRequested = 4;
  int32_t fCaptureAudio = 0;
  uint32_t wNumAudioRequested = 0;
  uint32_t vKeyAbort = 0;
  int32_t fAbortLeftMouse = 0;
  int32_t fAbortRightMouse = 0;
  int32_t fLimitEnabled = 0;
  uint32_t wTimeLimit = 0;
  int32_t fMCIControl = 0;
  int32_t fStepMCIDevice = 0;
  uint32_t dwMCIStartTime = 0;
  uint32_t dwMCIStopTime = 0;
  int32_t fStepCaptureAt2x = 0;
  uint32_t wStepCaptureAverageFrames = 0;
  uint32_t dwAudioBufferSize = 0;
  int32_t fDisableWriteCache = 0;
  uint32_t AVStreamMaster = 0;
};
static_assert(sizeof(CAPTUREPARMS) == 96);

// One captured frame as the driver hands it to the frame callback; valid during the call only.
struct VIDEOHDR {
  const uint8_t* lpData = nullptr;
  uint32_t dwBufferLength = 0;
  uint32_t dwBytesUsed = 0;
  uint32_t dwTimeCaptured = 0;  // milliseconds since the capture sequence started
};

// Runs on the driver's capture thread; returns whether the frame was taken.
using FrameCallback = std::function<bool(const VIDEOHDR&)>;
// Runs on the driver's capture thread once, when the device went away while capturing; the text
// names the device and the reason. No frame follows it.
using EndCallback = std::function<void(const std::string& reason)>;

// A connected driver. Destroying it stops the capture and disconnects; no callback runs after
// the destructor has returned.
class ICaptureDriver {
 public:
  virtual ~ICaptureDriver() = default;
  // Size in bytes of the format block (the header); 0 when it cannot be read.
  virtual size_t VideoFormatSize() = 0;
  virtual bool GetVideoFormat(void* format, size_t size) = 0;
  // Fails when the driver cannot deliver exactly this format.
  virtual bool SetVideoFormat(const void* format, size_t size) = 0;
  virtual bool GetSequenceSetup(CAPTUREPARMS* parms) = 0;
  virtual bool SetSequenceSetup(const CAPTUREPARMS& parms) = 0;
  // An empty callback detaches; when it returns, a running callback call has finished.
  virtual bool SetFrameCallback(FrameCallback callback) = 0;
  // An empty callback detaches, as for frames.
  virtual void SetEndCallback(EndCallback callback) = 0;
  // Starts capturing to the callback only, no file.
  virtual bool StartSequenceNoFile() = 0;
};

// The drivers installed on this machine, addressed by index.
class ICaptureDriverSystem {
 public:
  virtual ~ICaptureDriverSystem() = default;
  // False when there is no driver at this index.
  virtual bool GetDriverDescription(int index, std::string* name, std::string* version) = 0;
  // Null when the driver cannot be connected.
  virtual std::unique_ptr<ICaptureDriver> Connect(int index) = 0;
};

class PlatformServices;

// The drivers the catalog of `platform` names: driver N is entry N of its video list, the
// test-pattern driver for the test camera, PipeWire for a PipeWire camera and V4L2 for the others.
class CatalogCaptureDriverSystem : public ICaptureDriverSystem {
 public:
  explicit CatalogCaptureDriverSystem(PlatformServices& platform) : platform_(platform) {}
  bool GetDriverDescription(int index, std::string* name, std::string* version) override;
  std::unique_ptr<ICaptureDriver> Connect(int index) override;

 private:
  std::optional<VideoCaptureDevice> DeviceAt(int index);

  PlatformServices& platform_;
};
