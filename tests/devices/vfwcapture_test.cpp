// The vfwcapture input over scripted capture drivers.

#include "devices/vfw_formats.h"
#include "devices/vfwcapture.h"
#include "platform/sim/scripted_capture_driver.h"
#include "tests/devices/device_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <thread>
#include <vector>

namespace {

// Each test gets a scripted driver set plugged into a simulated platform, plus a log capture for
// the messages the input writes.
class VfwCaptureTest : public ::testing::Test {
 protected:
  VfwCaptureTest() { platform.UseCaptureDrivers(&drivers); }

  // Declared before platform, so it is built first and destroyed last; the platform holds a
  // pointer to it for its whole life.
  ScriptedCaptureDriverSystem drivers;
  ScopedSimulatedPlatform platform;
  LogCapture log;
};

// The input name picks the driver index. A name that is not wholly a number, such as "abc", "1x"
// or "", does not fail the open but connects driver 0.
TEST_F(VfwCaptureTest, InputNameSelectsTheDriverAndTextThatIsNoNumberSelectsDriverZero) {
  drivers.drivers = {{"First", "1.0"}, {"Second", "2.0"}};
  const struct {
    const char* inputName;
    int expectedIndex;
  } cases[] = {{"0", 0}, {"1", 1}, {"abc", 0}, {"1x", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputName);
    DeviceContext device("vfwcapture", c.inputName);
    ASSERT_EQ(device.ReadHeader(), 0);
    EXPECT_EQ(drivers.lastConnectedIndex, c.expectedIndex);
  }
}

// The framerate option sets both the interval requested from the driver and the stream rates.
// "1000/40" is 25 frames per second, so 1000000 / 25 = 40000 µs and a rate reduced to 25/1. The
// default of 30000/1001 gives 1000000 × 1001 / 30000 = 33366.67, sent as 33366. The time base
// stays 1/1000 in every case.
TEST_F(VfwCaptureTest, FrameRateBecomesTheFrameIntervalAndStreamRate) {
  const struct {
    const char* framerate;  // nullptr: the default
    uint32_t microSecPerFrame;
    AVRational rate;
  } cases[] = {
      {nullptr, 33366, {30000, 1001}},
      {"1000/40", 40000, {25, 1}},
      {"1000/2149", 2149000, {1000, 2149}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.framerate ? c.framerate : "default");
    std::map<std::string, std::string> options;
    if (c.framerate) options["framerate"] = c.framerate;
    DeviceContext device("vfwcapture", "0", options);
    ASSERT_EQ(device.ReadHeader(), 0);
    EXPECT_EQ(drivers.lastSetParms.dwRequestMicroSecPerFrame, c.microSecPerFrame);
    const AVStream* stream = device.get()->streams[0];
    EXPECT_EQ(av_cmp_q(stream->avg_frame_rate, c.rate), 0);
    EXPECT_EQ(av_cmp_q(stream->r_frame_rate, c.rate), 0);
    EXPECT_EQ(av_cmp_q(stream->time_base, AVRational{1, 1000}), 0);
    // The parameters the driver gets: its own thread, no audio, no abort keys.
    EXPECT_EQ(drivers.lastSetParms.fYield, 1);
    EXPECT_EQ(drivers.lastSetParms.fCaptureAudio, 0);
    EXPECT_EQ(drivers.lastSetParms.vKeyAbort, 0u);
  }
}

// A video_size option is written into the format sent to the driver, and the same width and height
// describe the stream.
TEST_F(VfwCaptureTest, VideoSizeIsSentToTheDriverAndDescribesTheStream) {
  DeviceContext device("vfwcapture", "0", {{"video_size", "320x240"}});
  ASSERT_EQ(device.ReadHeader(), 0);
  EXPECT_EQ(drivers.lastSetFormat.biWidth, 320);
  EXPECT_EQ(drivers.lastSetFormat.biHeight, 240);
  const AVCodecParameters* codec = device.get()->streams[0]->codecpar;
  EXPECT_EQ(codec->width, 320);
  EXPECT_EQ(codec->height, 240);
}

// A 4×3 frame from the default 24-bit uncompressed driver format becomes a raw BGR24 stream. The
// packet holds exactly the driver's bytes in their order, and its pts is the time the driver gave.
TEST_F(VfwCaptureTest, TwentyFourBitDriverDeliversRawBgrRowsUnchanged) {
  drivers.format.biWidth = 4;
  drivers.format.biHeight = 3;
  DeviceContext device("vfwcapture", "0");
  ASSERT_EQ(device.ReadHeader(), 0);
  const AVCodecParameters* codec = device.get()->streams[0]->codecpar;
  EXPECT_EQ(codec->codec_type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(codec->codec_id, AV_CODEC_ID_RAWVIDEO);
  EXPECT_EQ(codec->format, AV_PIX_FMT_BGR24);
  EXPECT_EQ(codec->bits_per_coded_sample, 24);

  // 4 × 3 pixels × 3 bytes = 36 distinct values 1..36, so any reordering or row flip would show in
  // the comparison.
  std::vector<uint8_t> frame(4 * 3 * 3);
  std::iota(frame.begin(), frame.end(), uint8_t{1});
  ASSERT_TRUE(drivers.DeliverFrame(frame.data(), static_cast<uint32_t>(frame.size()), 1234));
  AVPacket* packet = av_packet_alloc();
  // ReadPacket returns the packet's size on success, here 36.
  ASSERT_EQ(device.ReadPacket(packet), static_cast<int>(frame.size()));
  EXPECT_EQ(std::vector<uint8_t>(packet->data, packet->data + packet->size), frame);
  EXPECT_EQ(packet->pts, 1234);
  EXPECT_EQ(packet->stream_index, 0);
  av_packet_free(&packet);
}

// Five frames queued before any read come out first in, first out, each keeping its driver time
// (0, 40, …, 160).
TEST_F(VfwCaptureTest, PacketsComeOutInCaptureOrder) {
  DeviceContext device("vfwcapture", "0");
  ASSERT_EQ(device.ReadHeader(), 0);
  for (uint8_t value = 0; value < 5; ++value) {
    // DeliverFrame reports whether the input queued the frame; the tests below use false to detect
    // drops.
    ASSERT_TRUE(drivers.DeliverFrame(&value, 1, value * 40u));
  }
  AVPacket* packet = av_packet_alloc();
  for (uint8_t value = 0; value < 5; ++value) {
    ASSERT_EQ(device.ReadPacket(packet), 1);
    EXPECT_EQ(packet->data[0], value);
    EXPECT_EQ(packet->pts, value * 40);
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
}

// Compression codes pick the codec. Lower-case "mjpg" is taken like "MJPG", and DV and H264 are
// known. HEVC is refused with AVERROR_PATCHWELCOME, an error line, and the driver is disconnected
// again. The known kinds still report 24 bits per coded sample.
TEST_F(VfwCaptureTest, CompressedFormatsAndUnknownCompression) {
  const struct {
    uint32_t compression;
    int result;
    AVCodecID codec;
  } cases[] = {
      {MakeFourCC('M', 'J', 'P', 'G'), 0, AV_CODEC_ID_MJPEG},
      {MakeFourCC('m', 'j', 'p', 'g'), 0, AV_CODEC_ID_MJPEG},
      {MakeFourCC('d', 'v', 's', 'd'), 0, AV_CODEC_ID_DVVIDEO},
      {MakeFourCC('H', '2', '6', '4'), 0, AV_CODEC_ID_H264},
      {MakeFourCC('H', 'E', 'V', 'C'), AVERROR_PATCHWELCOME, AV_CODEC_ID_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compression);
    // The scripted format persists across cases, so each case overwrites only the compression.
    drivers.format.biCompression = c.compression;
    DeviceContext device("vfwcapture", "0");
    ASSERT_EQ(device.ReadHeader(), c.result);
    if (c.result == 0) {
      EXPECT_EQ(device.get()->streams[0]->codecpar->codec_id, c.codec);
      EXPECT_EQ(device.get()->streams[0]->codecpar->bits_per_coded_sample, 24);
    } else {
      EXPECT_TRUE(log.Contains(
          "Unknown compression type. Please report verbose (-v 9) debug information.\n",
          AV_LOG_ERROR));
      EXPECT_FALSE(drivers.anyDriverConnected());
    }
  }
}

// Uncompressed BI_RGB headers map by bit count, and 15 is not among the mapped depths. FourCC
// codes must match exactly: "yuy2" in lower case gives no pixel format, unlike "mjpg" in the codec
// lookup above.
TEST(VfwFormatsTest, HeaderMapsToPixelFormat) {
  const struct {
    uint32_t compression;
    uint16_t bitCount;
    AVPixelFormat expected;
  } cases[] = {
      {BI_RGB, 1, AV_PIX_FMT_MONOWHITE},
      {BI_RGB, 4, AV_PIX_FMT_RGB4},
      {BI_RGB, 8, AV_PIX_FMT_RGB8},
      {BI_RGB, 16, AV_PIX_FMT_RGB555LE},
      {BI_RGB, 24, AV_PIX_FMT_BGR24},
      {BI_RGB, 32, AV_PIX_FMT_BGRA},
      {BI_RGB, 15, AV_PIX_FMT_NONE},
      {MakeFourCC('I', '4', '2', '0'), 12, AV_PIX_FMT_YUV420P},
      {MakeFourCC('Y', 'U', 'Y', '2'), 16, AV_PIX_FMT_YUYV422},
      {MakeFourCC('U', 'Y', 'V', 'Y'), 16, AV_PIX_FMT_UYVY422},
      {MakeFourCC('y', 'u', 'y', '2'), 16, AV_PIX_FMT_NONE},
  };
  for (const auto& c : cases) {
    BITMAPINFOHEADER header;
    header.biCompression = c.compression;
    header.biBitCount = c.bitCount;
    EXPECT_EQ(VfwPixelFormat(header), c.expected) << c.compression << "/" << c.bitCount;
  }
}

// With an empty driver list the open fails with ENODEV before any connect is tried.
TEST_F(VfwCaptureTest, NoDriverAtAllFailsWithNoDevice) {
  drivers.drivers.clear();
  DeviceContext device("vfwcapture", "0");
  EXPECT_EQ(device.ReadHeader(), AVERROR(ENODEV));
  EXPECT_TRUE(log.Contains("No VFW device found\n", AV_LOG_ERROR));
}

// The connect is tried up to ten times: nine failures still succeed on the tenth, while ten
// failures give ENODEV. On that failure the error is logged and the driver list is written at info
// level.
TEST_F(VfwCaptureTest, ConnectIsTriedTenTimes) {
  drivers.failures.connectFailures = 9;
  {
    DeviceContext device("vfwcapture", "0");
    EXPECT_EQ(device.ReadHeader(), 0);
    EXPECT_EQ(drivers.connectCalls, 10);
  }
  // The scripted system counts across devices, so the counter is cleared before the second run.
  drivers.connectCalls = 0;
  drivers.failures.connectFailures = 10;
  DeviceContext device("vfwcapture", "0");
  EXPECT_EQ(device.ReadHeader(), AVERROR(ENODEV));
  EXPECT_EQ(drivers.connectCalls, 10);
  EXPECT_TRUE(log.Contains("Could not connect to device #0.\n", AV_LOG_ERROR));
  EXPECT_TRUE(log.Contains("VFW Driver device #0 Scripted Camera 1.0\n", AV_LOG_INFO));
}

// Whichever setup step fails, including a framerate or video size that cannot be parsed, the open
// returns EIO and no driver stays connected. Some steps log a specific error, and the others log
// no error at all.
TEST_F(VfwCaptureTest, EveryFailingStepLeavesNothingBehind) {
  using Failures = ScriptedCaptureDriverSystem::Failures;
  const struct {
    const char* name;
    void (*fail)(Failures&);
    std::map<std::string, std::string> options;
    const char* message;  // nullptr: the step logs nothing
  } cases[] = {
      {"callback", [](Failures& f) { f.setFrameCallback = true; }, {},
       "Could not set video stream callback.\n"},
      {"format size", [](Failures& f) { f.videoFormatSizeZero = true; }, {}, nullptr},
      {"get format", [](Failures& f) { f.getVideoFormat = true; }, {}, nullptr},
      {"framerate", [](Failures&) {}, {{"framerate", "fast"}}, "Could not parse framerate \"fast\".\n"},
      {"video size", [](Failures&) {}, {{"video_size", "big"}}, "Couldn't parse video size.\n"},
      {"set format", [](Failures& f) { f.setVideoFormat = true; }, {}, "Could not set Video Format.\n"},
      {"get parameters", [](Failures& f) { f.getSequenceSetup = true; }, {}, nullptr},
      {"set parameters", [](Failures& f) { f.setSequenceSetup = true; }, {}, nullptr},
      {"start", [](Failures& f) { f.startSequence = true; }, {}, "Could not start capture sequence.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Failures are reset so exactly one step fails in each case.
    drivers.failures = Failures{};
    c.fail(drivers.failures);
    // A log capture per case keeps error counts from earlier cases out of this one.
    LogCapture caseLog;
    DeviceContext device("vfwcapture", "0", c.options);
    EXPECT_EQ(device.ReadHeader(), AVERROR(EIO));
    EXPECT_FALSE(drivers.anyDriverConnected());
    size_t errors = 0;
    for (const auto& line : caseLog.Lines()) errors += line.level == AV_LOG_ERROR;
    if (c.message) {
      EXPECT_TRUE(caseLog.Contains(c.message, AV_LOG_ERROR));
    } else {
      EXPECT_EQ(errors, 0u);
    }
  }
}

// With max_picture_buffer at 1000 and BufferedBytes forced to 800, every frame arrives at exactly
// 80 % fill. Drops then alternate in pairs after the first frame: dropped, kept, kept, dropped,
// dropped, and so on.
TEST_F(VfwCaptureTest, FramesAreDroppedInTurnAtEightyPercentFill) {
  DeviceContext device("vfwcapture", "0");
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->max_picture_buffer = 1000;
  // Hold the fill at 80 % with empty frames on top of 800 counted bytes (a frame without any data
  // pointer would tell that the device is gone).
  device.record<VfwCaptureContext>()->BufferedBytes = 800;
  const uint8_t nothing = 0;
  std::vector<bool> queued;
  // Zero-byte frames add nothing to the buffered count, so all nine see the same fill.
  for (int frame = 1; frame <= 9; ++frame) queued.push_back(drivers.DeliverFrame(&nothing, 0, 0));
  EXPECT_EQ(queued, (std::vector<bool>{false, true, true, false, false, true, true, false, false}));
  EXPECT_TRUE(log.Contains("real-time buffer 80% full! frame dropped!\n", AV_LOG_ERROR));
  // FrameNumber counts every delivery, the five dropped frames as well as the four queued.
  EXPECT_EQ(device.record<VfwCaptureContext>()->FrameNumber, 9u);
}

// A 100-byte frame fills a 100-byte buffer, so the next four are dropped. Reading it back brings
// BufferedBytes to 0, and the next frame is accepted again.
TEST_F(VfwCaptureTest, FullBufferDropsEveryFrameUntilTheReaderCatchesUp) {
  DeviceContext device("vfwcapture", "0");
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->max_picture_buffer = 100;
  const std::vector<uint8_t> frame(100, 7);
  ASSERT_TRUE(drivers.DeliverFrame(frame.data(), 100, 0));
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(drivers.DeliverFrame(frame.data(), 100, 40));
  AVPacket* packet = av_packet_alloc();
  ASSERT_EQ(device.ReadPacket(packet), 100);
  EXPECT_EQ(device.record<VfwCaptureContext>()->BufferedBytes, 0u);
  EXPECT_TRUE(drivers.DeliverFrame(frame.data(), 100, 80));
  av_packet_free(&packet);
}

// A driver whose device is gone says so; the frames queued before are still read, then the
// stream ends instead of waiting for frames that never come.
TEST_F(VfwCaptureTest, AGoneDeviceEndsTheStreamAfterItsQueuedFrames) {
  DeviceContext device("vfwcapture", "0");
  ASSERT_EQ(device.ReadHeader(), 0);
  const std::vector<uint8_t> frame(100, 7);
  ASSERT_TRUE(drivers.DeliverFrame(frame.data(), 100, 0));
  // Queued frames survive the unplug; only the read after them ends the stream.
  drivers.UnplugDevice();
  AVPacket* packet = av_packet_alloc();
  EXPECT_EQ(device.ReadPacket(packet), 100);
  av_packet_unref(packet);
  // End of stream is reported once the queue is empty, and the log carries the driver's own reason
  // text.
  EXPECT_EQ(device.ReadPacket(packet), AVERROR_EOF);
  EXPECT_TRUE(log.Contains("Capture device lost (scripted camera: unplugged), end of stream.\n", AV_LOG_ERROR));
  av_packet_free(&packet);
}

TEST_F(VfwCaptureTest, EmptyQueueGivesEagainBlockingOrNot) {
  DeviceContext device("vfwcapture", "0");
  ASSERT_EQ(device.ReadHeader(), 0);
  AVPacket* packet = av_packet_alloc();
  // Non-blocking returns at once; blocking gives up after its wait.
  for (const int flags : {AVFMT_FLAG_NONBLOCK, 0}) {
    // flags is replaced, not or-ed. A blocking read whose wait runs out also gives EAGAIN, not end
    // of stream.
    device.get()->flags = flags;
    EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));
  }
  av_packet_free(&packet);
}

// The frame arrives from another thread 100 ms after the read began. A result of 1 shows the
// blocking read stayed waiting until that delivery.
TEST_F(VfwCaptureTest, BlockingReadWakesForAFrameFromTheDriverThread) {
  DeviceContext device("vfwcapture", "0");
  ASSERT_EQ(device.ReadHeader(), 0);
  std::atomic<bool> delivered{false};
  std::thread driverThread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const uint8_t value = 42;
    delivered = drivers.DeliverFrame(&value, 1, 100);
  });
  AVPacket* packet = av_packet_alloc();
  const int result = device.ReadPacket(packet);
  driverThread.join();
  ASSERT_TRUE(delivered);
  ASSERT_EQ(result, 1);  // it waited for the frame instead of returning before it
  EXPECT_EQ(packet->data[0], 42);
  av_packet_free(&packet);
}

// A driver thread delivers 1920-byte frames without pause while the reader takes 20 reads and then
// closes. After Close no driver is connected, and deliveries keep coming until running is cleared,
// so late callbacks reach a closed input.
TEST_F(VfwCaptureTest, CloseWhileTheDriverDeliversIsSafe) {
  DeviceContext device("vfwcapture", "0");
  ASSERT_EQ(device.ReadHeader(), 0);
  std::atomic<bool> running{true};
  std::thread driverThread([&] {
    const std::vector<uint8_t> frame(640 * 3, 1);
    for (uint32_t time = 0; running; time += 40) {
      drivers.DeliverFrame(frame.data(), static_cast<uint32_t>(frame.size()), time);
    }
  });
  AVPacket* packet = av_packet_alloc();
  for (int read = 0; read < 20; ++read) {
    // A read may find the queue empty; only a positive result holds a packet to release.
    if (device.ReadPacket(packet) > 0) av_packet_unref(packet);
  }
  device.Close();
  EXPECT_FALSE(drivers.anyDriverConnected());
  running = false;
  driverThread.join();
  av_packet_free(&packet);
}

// CountVfwDrivers counts the scripted list, and LogVfwDrivers writes one line per driver as index,
// name, then version.
TEST_F(VfwCaptureTest, DriverListIsLoggedAndCounted) {
  drivers.drivers = {{"Cam A", "1.2.3"}, {"Cam B", "4.5.6"}};
  EXPECT_EQ(CountVfwDrivers(), 2);
  LogVfwDrivers(AV_LOG_INFO);
  EXPECT_TRUE(log.Contains("VFW Driver device #0 Cam A 1.2.3\n", AV_LOG_INFO));
  EXPECT_TRUE(log.Contains("VFW Driver device #1 Cam B 4.5.6\n", AV_LOG_INFO));
}

}  // namespace
