// The capture-driver and wave-in backends behind the devices: the catalog's choice of backend,
// the test camera, the test microphone and the shared buffer cycle of wave-in devices.

#include "platform/capture_driver.h"
#include "platform/sim/scripted_wave_in.h"
#include "platform/sim/tone_wave_in.h"
#include "platform/wave_in.h"
#include "platform/wave_in_thread.h"
#include "tests/devices/device_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Collects the frames handed to a driver's frame callback, which the test thread then reads, so
// every access goes through the mutex. times holds each frame's dwTimeCaptured at the same index
// as its bytes in frames.
struct CapturedFrames {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint32_t> times;

  // Copies the first dwBytesUsed bytes of the frame and wakes any WaitFor. The callbacks pass the
  // true result back to the driver.
  bool Add(const VIDEOHDR& frame) {
    std::lock_guard lock(mutex);
    frames.emplace_back(frame.lpData, frame.lpData + frame.dwBytesUsed);
    times.push_back(frame.dwTimeCaptured);
    arrived.notify_all();
    return true;
  }
  // Returns false if fewer than count frames arrived within ten seconds, so a camera that delivers
  // nothing fails the test instead of hanging it.
  bool WaitFor(size_t count) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, 10s, [&] { return frames.size() >= count; });
  }
};

// The test catalog's camera answers as driver 0. The added entry points at a node that does not
// exist, so position 1 has no description and no connection. Position 2 is past both entries, and
// -1 connects to nothing.
TEST(CaptureDriverCatalogTest, DriversAreTheCatalogsVideoDevicesInOrder) {
  DeviceCatalog catalog = TestDeviceCatalog();
  catalog.Video.push_back({"Gone Camera", "/dev/video-that-does-not-exist", false});
  ScopedSimulatedPlatform platform;
  platform.SetDevices(catalog);
  ICaptureDriverSystem& drivers = Platform().CaptureDrivers();
  std::string name, version;
  ASSERT_TRUE(drivers.GetDriverDescription(0, &name, &version));
  EXPECT_EQ(name, "Vexlo Test Camera");
  EXPECT_FALSE(version.empty());
  // A node that cannot be opened is no driver; neither is a position past the list.
  EXPECT_FALSE(drivers.GetDriverDescription(1, &name, &version));
  EXPECT_FALSE(drivers.GetDriverDescription(2, &name, &version));
  EXPECT_EQ(drivers.Connect(1), nullptr);
  EXPECT_EQ(drivers.Connect(-1), nullptr);
}

// The camera offers 24-bit BI_RGB, refuses a YUY2 format and accepts a new size of 320 by 240. At
// 20000 microseconds per frame it runs at 50 frames a second, so five frames take about a tenth of
// a second.
TEST(TestCameraTest, DeliversMovingBgrFramesOfTheRequestedSizeInRealTime) {
  ScopedSimulatedPlatform platform;
  platform.SetDevices(TestDeviceCatalog());
  std::unique_ptr<ICaptureDriver> driver = Platform().CaptureDrivers().Connect(0);
  ASSERT_NE(driver, nullptr);
  BITMAPINFOHEADER header;
  ASSERT_EQ(driver->VideoFormatSize(), sizeof header);
  ASSERT_TRUE(driver->GetVideoFormat(&header, sizeof header));
  EXPECT_EQ(header.biCompression, BI_RGB);
  EXPECT_EQ(header.biBitCount, 24);

  BITMAPINFOHEADER yuv = header;
  yuv.biCompression = MakeFourCC('Y', 'U', 'Y', '2');
  EXPECT_FALSE(driver->SetVideoFormat(&yuv, sizeof yuv));
  header.biWidth = 320;
  header.biHeight = 240;
  ASSERT_TRUE(driver->SetVideoFormat(&header, sizeof header));
  CAPTUREPARMS parms;
  ASSERT_TRUE(driver->GetSequenceSetup(&parms));
  parms.dwRequestMicroSecPerFrame = 20000;
  ASSERT_TRUE(driver->SetSequenceSetup(parms));

  CapturedFrames captured;
  ASSERT_TRUE(driver->SetFrameCallback([&](const VIDEOHDR& frame) { return captured.Add(frame); }));
  ASSERT_TRUE(driver->StartSequenceNoFile());
  ASSERT_TRUE(captured.WaitFor(5));
  driver.reset();

  std::lock_guard lock(captured.mutex);
  // Each frame must hold 320 × 240 pixels of 3 bytes, that is 230400 bytes. Capture times must
  // rise strictly, and neighbouring frames must differ.
  for (size_t i = 0; i < captured.frames.size(); ++i) {
    EXPECT_EQ(captured.frames[i].size(), 320u * 240 * 3);
    if (i > 0) {
      EXPECT_GT(captured.times[i], captured.times[i - 1]);
      EXPECT_NE(captured.frames[i], captured.frames[i - 1]);  // the picture moves
    }
  }
}

// At 5000 microseconds per frame the camera would send about six frames in 30 ms. An unchanged
// count after that sleep shows that clearing the callback with an empty value stops delivery. The
// count is read under the lock, since frames may still be arriving.
TEST(TestCameraTest, DetachedCallbackGetsNoMoreFrames) {
  ScopedSimulatedPlatform platform;
  platform.SetDevices(TestDeviceCatalog());
  std::unique_ptr<ICaptureDriver> driver = Platform().CaptureDrivers().Connect(0);
  CAPTUREPARMS parms;
  ASSERT_TRUE(driver->GetSequenceSetup(&parms));
  parms.dwRequestMicroSecPerFrame = 5000;
  ASSERT_TRUE(driver->SetSequenceSetup(parms));
  CapturedFrames captured;
  driver->SetFrameCallback([&](const VIDEOHDR& frame) { return captured.Add(frame); });
  ASSERT_TRUE(driver->StartSequenceNoFile());
  ASSERT_TRUE(captured.WaitFor(2));
  driver->SetFrameCallback({});
  size_t count;
  {
    std::lock_guard lock(captured.mutex);
    count = captured.frames.size();
  }
  std::this_thread::sleep_for(30ms);
  std::lock_guard lock(captured.mutex);
  EXPECT_EQ(captured.frames.size(), count);
}

// Counts sign changes of the first channel of 16-bit interleaved samples.
int ZeroCrossings(const std::vector<uint8_t>& bytes, int channels) {
  int crossings = 0;
  int16_t previous = 0;
  // Steps over one whole frame of samples each time, 2 × channels bytes, so with two channels it
  // reads bytes 0–1, 4–5, 8–9 and counts only the first channel.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2 * static_cast<size_t>(channels)) {
    // Builds the 16-bit sample low byte first; i > 0 below skips the first sample, which has
    // nothing before it to compare with.
    const auto sample = static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8);
    if (i > 0 && (sample >= 0) != (previous >= 0)) ++crossings;
    previous = sample;
  }
  return crossings;
}

// Sets VEXLO_TEST_DEVICES before building the platform, then expects WAVE_MAPPER to accept 16-bit
// stereo at 44100 Hz and to return one filled buffer. The variable is cleared again after Close.
TEST(TestMicrophoneTest, DefaultDeviceUnderTestDevicesRecordsA440HzTone) {
  setenv("VEXLO_TEST_DEVICES", "1", 1);
  ScopedSimulatedPlatform platform;
  platform.SetDevices(TestDeviceCatalog());
  const WAVEFORMATEX format = PcmFormat(2, 44100, 16);
  IWaveInSystem& system = Platform().WaveIn();
  ASSERT_EQ(system.QueryFormat(WAVE_MAPPER, format), MMSYSERR_NOERROR);

  std::mutex mutex;
  std::condition_variable returned;
  std::vector<WAVEHDR*> done;
  std::unique_ptr<IWaveIn> device;
  ASSERT_EQ(system.Open(WAVE_MAPPER, format,
                        [&](WaveInMessage message, WAVEHDR* header) {
                          if (message != WaveInMessage::Data) return;
                          std::lock_guard lock(mutex);
                          done.push_back(header);
                          returned.notify_all();
                        },
                        &device),
            MMSYSERR_NOERROR);
  // 4410 frames of 2 channels × 2 bytes each gives 17640 bytes.
  std::vector<uint8_t> buffer(4410 * 4);  // a tenth of a second
  WAVEHDR header;
  header.lpData = buffer.data();
  header.dwBufferLength = static_cast<uint32_t>(buffer.size());
  ASSERT_EQ(device->PrepareHeader(&header), MMSYSERR_NOERROR);
  ASSERT_EQ(device->AddBuffer(&header), MMSYSERR_NOERROR);
  ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(returned.wait_for(lock, 10s, [&] { return !done.empty(); }));
  }
  device->Close();
  unsetenv("VEXLO_TEST_DEVICES");

  EXPECT_EQ(header.dwBytesRecorded, buffer.size());
  // 440 Hz gives 88 sign changes in a tenth of a second.
  EXPECT_NEAR(ZeroCrossings(buffer, 2), 88, 2);
}

// Drives a ThreadedWaveIn directly with a scripted source rather than through the platform. A
// block align of 1 lets any byte count be delivered, so the three 4-byte buffers fill byte by
// byte.
class WaveInCycleTest : public ::testing::Test {
 protected:
  WaveInCycleTest() {
    format.nBlockAlign = 1;
    auto scripted = std::make_unique<ScriptedWaveInSource>();
    scripted->blockAlign = 1;
    source = scripted.get();
    // The callback records every message in order but only non-null headers. The first test gets
    // five messages and three headers, so Open and Close carry no header.
    device = std::make_unique<ThreadedWaveIn>(
        format,
        [this](WaveInMessage message, WAVEHDR* header) {
          std::lock_guard lock(mutex);
          messages.push_back(message);
          if (header) returned.push_back(header);
          changed.notify_all();
        },
        std::move(scripted));
    // Each header points at its own four bytes and is prepared once here, so tests can add the
    // buffers without preparing them.
    for (auto& [header, bytes] : buffers) {
      bytes.resize(4);
      header.lpData = bytes.data();
      header.dwBufferLength = 4;
      device->PrepareHeader(&header);
    }
  }
  bool WaitForMessages(size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 10s, [&] { return messages.size() >= count; });
  }

  WAVEFORMATEX format;
  ScriptedWaveInSource* source;
  std::unique_ptr<ThreadedWaveIn> device;
  std::pair<WAVEHDR, std::vector<uint8_t>> buffers[3];
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<WaveInMessage> messages;
  std::vector<WAVEHDR*> returned;
};

// Nine pushed bytes fill the first two buffers with 4 bytes each and put 1 byte in the third.
// Reset returns that third buffer with dwBytesRecorded 1, and Close adds the final Close message.
TEST_F(WaveInCycleTest, BuffersComeBackFilledInTheOrderTheyWereAdded) {
  for (auto& buffer : buffers) ASSERT_EQ(device->AddBuffer(&buffer.first), MMSYSERR_NOERROR);
  ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
  source->Push({1, 2, 3, 4, 5, 6, 7, 8, 9});
  ASSERT_TRUE(WaitForMessages(3));  // open and two full buffers
  // The ninth byte is in the third buffer once the device waits for more.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Reset is issued only once the source's reader waits for more, so the ninth byte is already in
  // the third buffer. The loop gives up after ten seconds.
  while (!source->ReaderWaiting() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(device->Reset(), MMSYSERR_NOERROR);
  ASSERT_EQ(device->Close(), MMSYSERR_NOERROR);

  std::lock_guard lock(mutex);
  EXPECT_EQ(messages, (std::vector<WaveInMessage>{WaveInMessage::Open, WaveInMessage::Data,
                                                   WaveInMessage::Data, WaveInMessage::Data,
                                                   WaveInMessage::Close}));
  ASSERT_EQ(returned.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(returned[i], &buffers[i].first);
  EXPECT_EQ(buffers[0].second, (std::vector<uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(buffers[1].second, (std::vector<uint8_t>{5, 6, 7, 8}));
  EXPECT_EQ(buffers[2].first.dwBytesRecorded, 1u);  // the reset returned it part-filled
}

// A header never passed to PrepareHeader is refused with WAVERR_UNPREPARED. After Unplug the
// device ends with Close without being asked, and a later AddBuffer gets MMSYSERR_INVALHANDLE.
TEST_F(WaveInCycleTest, UnpreparedBufferIsRefusedAndALostDeviceClosesByItself) {
  WAVEHDR unprepared;
  EXPECT_EQ(device->AddBuffer(&unprepared), WAVERR_UNPREPARED);
  ASSERT_EQ(device->AddBuffer(&buffers[0].first), MMSYSERR_NOERROR);
  ASSERT_EQ(device->Start(), MMSYSERR_NOERROR);
  source->Unplug();
  ASSERT_TRUE(WaitForMessages(2));
  EXPECT_EQ(device->AddBuffer(&buffers[1].first), MMSYSERR_INVALHANDLE);
  std::lock_guard lock(mutex);
  EXPECT_EQ(messages.back(), WaveInMessage::Close);
}

// The test catalog has one wave-in device, so device 0 answers and device 1 is a bad id. 8-bit
// mono at 8000 Hz is accepted, while 24-bit samples are refused as a bad format.
TEST(WaveInCatalogTest, DeviceNumbersFollowTheCatalog) {
  ScopedSimulatedPlatform platform;
  platform.SetDevices(TestDeviceCatalog());
  IWaveInSystem& system = Platform().WaveIn();
  EXPECT_EQ(system.DeviceCount(), 1);
  EXPECT_EQ(system.QueryFormat(0, PcmFormat(1, 8000, 8)), MMSYSERR_NOERROR);
  EXPECT_EQ(system.QueryFormat(1, PcmFormat(1, 8000, 8)), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(system.QueryFormat(0, PcmFormat(1, 8000, 24)), WAVERR_BADFORMAT);
}

}  // namespace
