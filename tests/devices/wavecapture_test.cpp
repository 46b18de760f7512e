// The wavecapture input over the scripted wave-in device.

#include "devices/sound_timeline.h"
#include "devices/wavecapture.h"
#include "platform/sim/scripted_wave_in.h"
#include "platform/wave_in_pause_flag.h"
#include "tests/devices/device_test_support.h"
#include "tests/devices/drifting_microphone.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <climits>
#include <functional>
#include <numeric>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits (generously) for something the device's thread does; false if it never happens.
bool Eventually(const std::function<bool()>& condition) {
  // Polls every millisecond for up to 10 s. The condition is checked before the deadline each
  // time, so false means it was still unmet after the deadline passed.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Bytes count up from first and wrap at 256, so each byte's place in the recording can be told
// from its value.
std::vector<uint8_t> Sound(size_t bytes, uint8_t first) {
  std::vector<uint8_t> sound(bytes);
  std::iota(sound.begin(), sound.end(), first);
  return sound;
}

class WaveCaptureTest : public ::testing::Test {
 protected:
  // Pushes one buffer of sound and waits until the device has handed it to the callback and
  // the callback has given a buffer back (or given up).
  void RecordOneBuffer(const std::vector<uint8_t>& sound) {
    // addBufferCalls counts buffers handed back to the device, so one more than before means the
    // callback has finished with this buffer.
    const int handedBack = waveIn.addBufferCalls;
    waveIn.source()->Push(sound);
    ASSERT_TRUE(Eventually([&] { return waveIn.addBufferCalls > handedBack; }));
  }

  WaveCaptureTest() { platform.UseWaveIn(&waveIn); }

  // Declared before platform, so it outlives the platform that points to it.
  ScriptedWaveInSystem waveIn;
  ScopedSimulatedPlatform platform;
  LogCapture log;
  // One packet is shared by all reads of a test and freed when the fixture is destroyed.
  AVPacket* packet = av_packet_alloc();
  ~WaveCaptureTest() override { av_packet_free(&packet); }
};

// The input name is the device number, and "-1" opens the wave mapper.
TEST_F(WaveCaptureTest, InputNameIsTheDeviceNumber) {
  const struct {
    const char* inputName;
    int deviceId;
  } cases[] = {{"-1", WAVE_MAPPER}, {"0", 0}, {"3", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inputName);
    DeviceContext device("wavecapture", c.inputName);
    ASSERT_EQ(device.ReadHeader(), 0);
    EXPECT_EQ(waveIn.lastDeviceId, c.deviceId);
  }
}

// Unlike vfwcapture, a name that is not a number is refused with EINVAL instead of falling back to
// device 0.
TEST_F(WaveCaptureTest, InputNameThatIsNoNumberIsRefused) {
  DeviceContext device("wavecapture", "abc");
  EXPECT_EQ(device.ReadHeader(), AVERROR(EINVAL));
  EXPECT_TRUE(log.Contains("Invalid device identifier: \"abc\"\n", AV_LOG_ERROR));
}

// The defaults are s16, 2 channels and 44100 Hz: a block of 2 × 2 = 4 bytes, 176400 bytes per
// second and 1411200 bits per second. bufsize is rounded down to whole blocks, so 4099 gives 4096
// and, in mono s16, 1001 gives 1000. A bufsize of 0 takes the default of 4096. Every case hands
// the device two buffers, reports a frame_size of 4096 and uses a microsecond time base.
TEST_F(WaveCaptureTest, FormatAndBuffersFollowTheOptions) {
  const struct {
    std::map<std::string, std::string> options;
    uint16_t blockAlign;
    uint32_t bytesPerSecond;
    uint32_t bufferLength;
    AVCodecID codec;
    int bits;
    int64_t bitRate;
  } cases[] = {
      {{}, 4, 176400, 4096, AV_CODEC_ID_PCM_S16LE, 16, 1411200},
      {{{"sample_fmt", "u8"}, {"channels", "1"}}, 1, 44100, 4096, AV_CODEC_ID_PCM_U8, 8, 352800},
      {{{"bufsize", "4099"}}, 4, 176400, 4096, AV_CODEC_ID_PCM_S16LE, 16, 1411200},
      {{{"bufsize", "0"}}, 4, 176400, 4096, AV_CODEC_ID_PCM_S16LE, 16, 1411200},
      {{{"sample_rate", "8000"}, {"channels", "1"}, {"bufsize", "1001"}}, 2, 16000, 1000,
       AV_CODEC_ID_PCM_S16LE, 16, 128000},
  };
  for (const auto& c : cases) {
    // waveIn lives across cases, so the recorded buffer lengths and calls are cleared each time.
    waveIn.addedBufferLengths.clear();
    waveIn.addBufferCalls = 0;
    DeviceContext device("wavecapture", "-1", c.options);
    ASSERT_EQ(device.ReadHeader(), 0);
    EXPECT_EQ(waveIn.lastFormat.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(waveIn.lastFormat.nBlockAlign, c.blockAlign);
    EXPECT_EQ(waveIn.lastFormat.nAvgBytesPerSec, c.bytesPerSecond);
    EXPECT_EQ(waveIn.addedBufferLengths, (std::vector<uint32_t>{c.bufferLength, c.bufferLength}));
    const AVCodecParameters* codec = device.get()->streams[0]->codecpar;
    EXPECT_EQ(codec->codec_type, AVMEDIA_TYPE_AUDIO);
    EXPECT_EQ(codec->codec_id, c.codec);
    EXPECT_EQ(codec->bits_per_coded_sample, c.bits);
    EXPECT_EQ(codec->bit_rate, c.bitRate);
    EXPECT_EQ(codec->block_align, c.blockAlign);
    EXPECT_EQ(codec->frame_size, 4096);
    EXPECT_EQ(av_cmp_q(device.get()->streams[0]->time_base, AVRational{1, 1000000}), 0);
    EXPECT_TRUE(log.Contains("ready for recording...\n", AV_LOG_INFO));
  }
}

TEST_F(WaveCaptureTest, NegativeBufferSizeMeansTheDefault) {
  DeviceContext device("wavecapture", "-1");
  // Set directly on the record before the header is read; a negative size is treated like 0 and
  // gives the default.
  device.record<WaveCaptureContext>()->bufsize = -1;
  ASSERT_EQ(device.ReadHeader(), 0);
  EXPECT_EQ(waveIn.addedBufferLengths, (std::vector<uint32_t>{4096, 4096}));
}

// Bad options fail with EINVAL and an error line. The -99 device id left in place shows the device
// was never opened. pause_pointer must be the address of a pause flag, so an arbitrary number is
// refused.
TEST_F(WaveCaptureTest, InvalidParametersAreRefusedBeforeTheDeviceOpens) {
  const struct {
    std::map<std::string, std::string> options;
    const char* message;
  } cases[] = {
      {{{"sample_fmt", "flt"}}, "Invalid sample format: \"flt\", it should be u8 or s16\n"},
      {{{"sample_fmt", "loud"}}, "Invalid sample format: \"loud\", it should be u8 or s16\n"},
      {{{"sample_rate", "0"}}, "Invalid sample rate 0\n"},
      {{{"channels", "0"}}, "Invalid channels 0\n"},
      {{{"pause_pointer", "12345"}}, "Invalid pause_pointer 12345, it is not a pause flag\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    waveIn.lastDeviceId = -99;
    DeviceContext device("wavecapture", "-1", c.options);
    EXPECT_EQ(device.ReadHeader(), AVERROR(EINVAL));
    EXPECT_TRUE(log.Contains(c.message, AV_LOG_ERROR));
    EXPECT_EQ(waveIn.lastDeviceId, -99);
  }
}

// Each failing step gives EIO, and the device object is released. Steps up to and including the
// open leave nothing to close. The prepare, add-buffer and start failures come after the open, so
// they close the device once. A bufsize of 3 rounds down to 0 whole 4-byte blocks, which is
// reported as an allocation error.
TEST_F(WaveCaptureTest, DeviceFailuresGiveIoErrorAndCloseTheDevice) {
  using Failures = ScriptedWaveInSystem::Failures;
  const struct {
    const char* name;
    std::function<void(ScriptedWaveInSystem&)> fail;
    std::map<std::string, std::string> options;
    std::string message;
    int closes;
  } cases[] = {
      {"no device", [](ScriptedWaveInSystem& w) { w.deviceCount = 0; }, {},
       "No wave audio recording devices found.\n", 0},
      {"buffer of length 0", [](ScriptedWaveInSystem&) {}, {{"bufsize", "3"}},
       "Error allocating wave buffer memory.\n", 0},
      {"format", [](ScriptedWaveInSystem& w) { w.failures.query = WAVERR_BADFORMAT; }, {},
       WaveErrorText(WAVERR_BADFORMAT) + "\n", 0},
      {"open", [](ScriptedWaveInSystem& w) { w.failures.open = MMSYSERR_ALLOCATED; }, {},
       WaveErrorText(MMSYSERR_ALLOCATED) + "\n", 0},
      {"prepare", [](ScriptedWaveInSystem& w) { w.failures.prepare = MMSYSERR_NOMEM; }, {},
       WaveErrorText(MMSYSERR_NOMEM) + "\n", 1},
      {"add buffer", [](ScriptedWaveInSystem& w) { w.failures.addBufferFailsFromCall = 2; }, {},
       WaveErrorText(MMSYSERR_NOMEM) + "\n", 1},
      {"start", [](ScriptedWaveInSystem& w) { w.failures.start = MMSYSERR_ERROR; }, {},
       WaveErrorText(MMSYSERR_ERROR) + "\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counters and failures persist in waveIn, so they are reset before each case applies its own
    // failure.
    waveIn.deviceCount = 1;
    waveIn.failures = Failures{};
    waveIn.addBufferCalls = 0;
    waveIn.closeCalls = 0;
    c.fail(waveIn);
    LogCapture caseLog;
    DeviceContext device("wavecapture", "-1", c.options);
    EXPECT_EQ(device.ReadHeader(), AVERROR(EIO));
    EXPECT_TRUE(caseLog.Contains(c.message, AV_LOG_ERROR));
    EXPECT_EQ(waveIn.closeCalls, c.closes);
    EXPECT_EQ(waveIn.source(), nullptr);  // the device object is gone
  }
}

// Sound recorded before the first ReadPacket is thrown away with a debug line. That first read
// returns EAGAIN at once and starts the keeping of sound, and the next buffer is then delivered
// whole.
TEST_F(WaveCaptureTest, SoundBeforeTheFirstReadIsDiscarded) {
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  RecordOneBuffer(Sound(4096, 0));
  EXPECT_TRUE(log.Contains("not started, skip wave data 4096 bytes\n", AV_LOG_DEBUG));

  device.get()->flags |= AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));
  device.get()->flags &= ~AVFMT_FLAG_NONBLOCK;

  const std::vector<uint8_t> sound = Sound(4096, 9);
  waveIn.source()->Push(sound);
  int result;
  // A blocking read can still time out with EAGAIN before the buffer arrives, so it is retried.
  while ((result = device.ReadPacket(packet)) == AVERROR(EAGAIN)) {
  }
  ASSERT_EQ(result, 4096);
  EXPECT_EQ(std::vector<uint8_t>(packet->data, packet->data + packet->size), sound);
  EXPECT_EQ(packet->stream_index, 0);
}

TEST_F(WaveCaptureTest, PacketTimesFollowTheRecordedSamples) {
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->flags |= AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));  // starts keeping sound
  // RecordOneBuffer waits for each buffer in turn, so the three are queued in recording order.
  for (int buffer = 0; buffer < 3; ++buffer) RecordOneBuffer(Sound(4096, 0));
  const int64_t expectedPts[] = {0, 23220, 46440};  // 1024 sample frames at 44100 Hz each
  for (const int64_t pts : expectedPts) {
    ASSERT_EQ(device.ReadPacket(packet), 4096);
    EXPECT_EQ(packet->pts, pts);
    EXPECT_EQ(packet->duration, 23220);
    av_packet_unref(packet);
  }
}

// 2048 bytes are 512 frames of 4 bytes. The 300 lost frames come back as 1200 zero bytes, then the
// 4096 bytes follow. The first packet holds the first part; the silence and the later sound share
// the second packet, stamped at frame 512.
TEST_F(WaveCaptureTest, AnOverrunIsLoggedCountedAndFilledSoLaterSoundKeepsItsPlace) {
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->flags |= AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));  // starts keeping sound

  // Half a buffer, then 300 frames lost, then a full buffer.
  const std::vector<uint8_t> before = Sound(2048, 1), after = Sound(4096, 7);
  ScriptedWaveInSource* source = waveIn.source();
  source->Push(before);
  source->Overrun(300);
  source->Push(after);
  std::vector<uint8_t> recorded;
  std::vector<int64_t> times;
  // Packets are collected until all 2048 + 1200 + 4096 bytes have arrived.
  ASSERT_TRUE(Eventually([&] {
    if (device.ReadPacket(packet) > 0) {
      times.push_back(packet->pts);
      recorded.insert(recorded.end(), packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
    return recorded.size() >= 2048 + 300 * 4 + 4096;
  }));
  ASSERT_EQ(recorded.size(), 2048u + 300 * 4 + 4096);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), recorded.begin()));
  // Silence for s16 samples is zero bytes.
  EXPECT_TRUE(std::all_of(recorded.begin() + 2048, recorded.begin() + 2048 + 1200, [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(after.begin(), after.end(), recorded.begin() + 2048 + 1200));
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[1], 11610);  // the sound after the loss starts 512 frames in, where it was recorded

  const auto* record = static_cast<WaveCaptureContext*>(device.get()->priv_data);
  EXPECT_EQ(record->Timeline->Overruns(), 1);
  EXPECT_EQ(record->Timeline->LostFrames(), 300);
  EXPECT_TRUE(log.Contains("waveIn overrun: 300 sample frames lost, filled with silence\n", AV_LOG_WARNING));
}

// A microphone clock 300 ppm fast or slow ends within 20 ms of the pictures once corrected. At
// +300 ppm the uncorrected offset passes 150 ms.
TEST(SoundTimelineTest, AMicrophoneClockRunningFastOrSlowStaysWithinAFrameOfThePictures) {
  for (double ppm : {300.0, -300.0, 0.0}) {
    SCOPED_TRACE(ppm);
    const DriftResult result = SimulateDriftingMicrophone(ppm, ppm == 0 ? 60 : 600);
    EXPECT_LT(std::abs(result.CorrectedOffsetMs), 20);
    if (ppm == 300) {
      EXPECT_GT(result.UncorrectedOffsetMs, 150);  // what the correction takes out
    }
  }
}

TEST(SoundTimelineTest, FramesAreDroppedOrRepeatedOneAtATimeAndSilenceFillsLosses) {
  const std::vector<uint8_t> frames = Sound(1000 * 2, 0);  // 1000 frames of 2 bytes
  // The arguments to Place are data, byte count, lost frames and clock time in µs. The 0x80 here
  // is the byte used to fill lost frames.
  SoundTimeline timeline(1000, 2, 0x80);
  // A device with no clock passes its frames unchanged after the silence for its losses.
  const std::vector<uint8_t> placed = timeline.Place(frames.data(), 2000, 3, 0);
  ASSERT_EQ(placed.size(), 2006u);
  EXPECT_EQ(std::vector<uint8_t>(placed.begin(), placed.begin() + 6), std::vector<uint8_t>(6, 0x80));
  EXPECT_TRUE(std::equal(frames.begin(), frames.end(), placed.begin() + 6));

  // One second of frames every 0.99 s: the card runs 1 % fast, so once the clock has settled
  // every buffer loses 2 frames (the most it may), and no frame is changed within itself.
  int64_t clockUs = 1000000;
  std::vector<uint8_t> last;
  // clockUs starts at 1000000 and grows by 990000 before each call, so the first Place sees
  // 1990000.
  for (int second = 0; second < 60; ++second) last = timeline.Place(frames.data(), 2000, 0, clockUs += 990000);
  ASSERT_EQ(last.size(), 1996u);
  int skipped = 0;
  // Only each frame's first byte is compared; since Sound counts up, it is twice the frame's index
  // modulo 256.
  for (std::size_t i = 0; i + 1 < last.size() / 2; ++i) {
    const int step = (last[2 * i + 2] - last[2 * i] + 256) % 256;  // 2: the next frame, 4: one dropped
    EXPECT_TRUE(step == 2 || step == 4) << i;
    if (step == 4) ++skipped;
  }
  EXPECT_EQ(skipped, 2);
}

// The flag's address is passed as pause_pointer. While it is set, buffers keep cycling back to the
// device, but their sound is not queued. Clearing it lets the next buffer through.
TEST_F(WaveCaptureTest, PauseFlagDiscardsSoundWhileTheDeviceKeepsRunning) {
  WaveInPauseFlag pause;
  DeviceContext device("wavecapture", "-1", {{"pause_pointer", std::to_string(pause.Address())}});
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->flags |= AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));

  pause.SetPaused(true);
  RecordOneBuffer(Sound(4096, 0));
  RecordOneBuffer(Sound(4096, 0));  // buffers keep cycling
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));

  pause.SetPaused(false);
  RecordOneBuffer(Sound(4096, 5));
  ASSERT_EQ(device.ReadPacket(packet), 4096);
  EXPECT_EQ(packet->data[0], 5);
}

// Both empty-queue paths return EAGAIN and differ only in their debug text: one for a non-blocking
// read, one for a blocking wait that timed out.
TEST_F(WaveCaptureTest, EmptyQueueGivesEagainWithItsDebugText) {
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->flags |= AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));
  EXPECT_TRUE(log.Contains("non-block, need read again\n", AV_LOG_DEBUG));
  device.get()->flags &= ~AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));
  EXPECT_TRUE(log.Contains("wait timeout, need read again\n", AV_LOG_DEBUG));
}

// After the device closes by itself, the info line appears and the buffer recorded before is still
// read. Every read after that gives end of stream, not EAGAIN.
TEST_F(WaveCaptureTest, DeviceClosingByItselfEndsTheInputAfterWhatWasRecorded) {
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->flags |= AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));
  device.get()->flags &= ~AVFMT_FLAG_NONBLOCK;
  RecordOneBuffer(Sound(4096, 1));

  waveIn.source()->Unplug();
  ASSERT_TRUE(Eventually([&] { return log.Contains("waveIn device closed.\n", AV_LOG_INFO); }));
  EXPECT_EQ(device.ReadPacket(packet), 4096);
  av_packet_unref(packet);
  EXPECT_EQ(device.ReadPacket(packet), AVERROR_EOF);
  EXPECT_EQ(device.ReadPacket(packet), AVERROR_EOF);
}

// The unplug from another thread ends a blocked reader with AVERROR_EOF; EAGAIN timeouts before it
// are retried.
TEST_F(WaveCaptureTest, BlockedReaderSeesTheEndWhenTheDeviceCloses) {
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  std::thread unplug([&] {
    std::this_thread::sleep_for(100ms);
    waveIn.source()->Unplug();
  });
  int result;
  while ((result = device.ReadPacket(packet)) == AVERROR(EAGAIN)) {
  }
  unplug.join();
  EXPECT_EQ(result, AVERROR_EOF);
}

TEST_F(WaveCaptureTest, AllocationFailureStopsTheDevice) {
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->flags |= AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));

  const int handedBack = waveIn.addBufferCalls;
  // Allocations above 1024 bytes fail from here on, so the 4096-byte packet cannot be made.
  av_max_alloc(1024);  // the packet of a 4096-byte buffer cannot be allocated
  waveIn.source()->Push(Sound(4096, 0));
  const bool stopped = Eventually([&] { return log.Contains("av_new_packet() error\n", AV_LOG_ERROR); });
  // The limit is lifted before any assertion can end the test, so later tests allocate normally.
  av_max_alloc(INT_MAX);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(device.ReadPacket(packet), AVERROR_EOF);
  // The buffer is kept back after the failure, and the input reports end of stream.
  EXPECT_EQ(waveIn.addBufferCalls, handedBack);  // no buffer went back to the device
}

TEST_F(WaveCaptureTest, RefusedBufferWhileRecordingStopsTheDevice) {
  // The first two calls hand out the initial buffers, and the third, which gives back the first
  // recorded buffer, is refused. The refusal is logged, the recorded sound is still read, then the
  // stream ends.
  waveIn.failures.addBufferFailsFromCall = 3;
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->flags |= AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));
  RecordOneBuffer(Sound(4096, 0));
  EXPECT_TRUE(log.Contains(WaveErrorText(MMSYSERR_NOMEM) + "\n", AV_LOG_ERROR));
  EXPECT_EQ(device.ReadPacket(packet), 4096);
  av_packet_unref(packet);
  EXPECT_EQ(device.ReadPacket(packet), AVERROR_EOF);
}

// Close resets and closes the device once each, and it clears both the handle and the queue of
// sound not yet read.
TEST_F(WaveCaptureTest, CloseResetsAndClosesTheDeviceAndFreesQueuedSound) {
  DeviceContext device("wavecapture", "-1");
  ASSERT_EQ(device.ReadHeader(), 0);
  device.get()->flags |= AVFMT_FLAG_NONBLOCK;
  EXPECT_EQ(device.ReadPacket(packet), AVERROR(EAGAIN));
  RecordOneBuffer(Sound(4096, 0));
  RecordOneBuffer(Sound(4096, 0));
  device.Close();
  EXPECT_EQ(waveIn.resetCalls, 1);
  EXPECT_EQ(waveIn.closeCalls, 1);
  EXPECT_EQ(device.record<WaveCaptureContext>()->WaveInHandle, nullptr);
  EXPECT_EQ(device.record<WaveCaptureContext>()->PacketQueue, nullptr);
}

}  // namespace
