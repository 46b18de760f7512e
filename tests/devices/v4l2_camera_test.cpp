// Cameras modelled on real UVC webcams, met through the V4L2 system-call seam: what is asked of
// them, what they deliver, how they come and go, and recordings made through them.

#include "devices/camera_by_name.h"
#include "devices/vfwcapture.h"
#include "encoder/ffencoder.h"
#include "platform/camera_modes.h"
#include "platform/linux/v4l2_modes.h"
#include "platform/sim/fake_v4l2_cameras.h"
#include "tests/devices/camera_tasks.h"
#include "tests/devices/device_test_support.h"
#include "tests/devices/modelled_v4l2_input.h"
#include "tests/devices/recording_probe.h"
#include "tests/simulated_platform.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <linux/videodev2.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;
using AskedOptions = std::vector<std::pair<std::string, std::string>>;

using LumaAt = uint8_t (*)(int x, int frame);
// Luma climbs one step every four columns and moves 20 steps per frame, wrapping at 256, so no two
// neighbouring frames are alike; for example x = 8 in frame 1 gives 8 / 4 + 20 = 22.
uint8_t MovingRamp(int x, int frame) { return static_cast<uint8_t>((x / 4 + frame * 20) % 256); }
// Columns one pixel wide, dark and light in turn: detail that does not survive being enlarged.
uint8_t OnePixelColumns(int x, int) { return x % 2 ? 215 : 40; }

// A few JPEG pictures, as a camera's MJPEG stream would carry them.
std::vector<std::vector<uint8_t>> MjpegFrames(int width, int height, int count, LumaAt luma = MovingRamp) {
  // Pictures come from libavcodec's MJPEG encoder; if the encoder cannot be opened, the list comes
  // back empty rather than the call failing.
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  AVCodecContext* encoder = avcodec_alloc_context3(codec);
  encoder->width = width;
  encoder->height = height;
  // In 4:2:2 each chroma plane is half the width and full height, which is why every row below
  // fills width / 2 chroma bytes in both planes.
  encoder->pix_fmt = AV_PIX_FMT_YUVJ422P;
  encoder->time_base = {1, 30};
  encoder->color_range = AVCOL_RANGE_JPEG;
  // A fixed quantiser of 2 (global_quality is a lambda, hence FF_QP2LAMBDA) keeps fine detail such
  // as one-pixel columns from being smoothed away.
  encoder->flags |= AV_CODEC_FLAG_QSCALE;  // as sharp as a camera's own pictures
  encoder->global_quality = FF_QP2LAMBDA * 2;
  std::vector<std::vector<uint8_t>> frames;
  if (avcodec_open2(encoder, codec, nullptr) < 0) return frames;
  AVFrame* picture = av_frame_alloc();
  picture->format = encoder->pix_fmt;
  picture->width = width;
  picture->height = height;
  // Planes are addressed through linesize rather than width, because the library may pad each row
  // for alignment.
  av_frame_get_buffer(picture, 0);
  AVPacket* packet = av_packet_alloc();
  for (int n = 0; n < count; ++n) {
    // The encoder may still hold a reference to the previous picture's buffers, so each frame is
    // made writable before it is drawn over.
    av_frame_make_writable(picture);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) picture->data[0][y * picture->linesize[0] + x] = luma(x, n);
      // Chroma 128 is neutral in full-range YUV, so the pictures are grey levels only and all
      // their content is in the luma.
      std::memset(picture->data[1] + y * picture->linesize[1], 128, static_cast<size_t>(width / 2));
      std::memset(picture->data[2] + y * picture->linesize[2], 128, static_cast<size_t>(width / 2));
    }
    // With the 1/30 time base, picture n is stamped at n thirtieths of a second.
    picture->pts = n;
    avcodec_send_frame(encoder, picture);
    // Every packet the encoder has ready is drained after each frame, and each one is copied out
    // before the packet is unreferenced.
    while (avcodec_receive_packet(encoder, packet) == 0) {
      frames.emplace_back(packet->data, packet->data + packet->size);
      av_packet_unref(packet);
    }
  }
  av_packet_free(&packet);
  av_frame_free(&picture);
  avcodec_free_context(&encoder);
  return frames;
}

// Each MJPEG size the modelled webcam offers gets six real JPEG pictures, stored under that format
// and size, so an MJPEG stream delivers data a decoder can read.
FakeCamera WebcamWithPictures() {
  FakeCamera camera = FakeCamera::UvcWebcam();
  for (const auto& [width, height] : {std::pair{640, 480}, {1280, 720}, {1920, 1080}}) {
    camera.compressedFrames[{V4L2_PIX_FMT_MJPEG, width, height}] = MjpegFrames(width, height, 6);
  }
  return camera;
}

// The modelled webcam without its MJPEG: VGA at 30, HD only at 10.
FakeCamera YuyvOnlyWebcam() {
  // This relies on MJPEG being the last format in the modelled webcam's list, which leaves only
  // its YUYV modes.
  FakeCamera camera = FakeCamera::UvcWebcam();
  camera.formats.pop_back();
  return camera;
}

// Every test gets an empty fake V4L2 system wired into the simulated platform, and a log capture
// for the messages the capture code writes.
class V4l2CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable is cleared first so that each test starts without it, whatever the surrounding
    // environment has set.
    unsetenv("VEXLO_TEST_DEVICES");
    // The platform keeps a pointer to the fixture's fake system, so cameras plugged into it later
    // are what the platform sees.
    platform.UseV4l2(&cameras);
    platform.UseMachineDevices();
  }

  // Uses a separate fake system, so the negotiation cases enumerate a camera without plugging
  // anything into the fixture's system; plugged at index 0, it is opened as /dev/video0 and closed
  // again after enumeration.
  std::vector<V4l2FormatOffer> OffersOf(const FakeCamera& camera) {
    FakeV4l2System system;
    system.Plug(0, camera);
    const int fd = system.Open("/dev/video0", O_RDWR);
    auto offers = EnumerateV4l2Modes(system, fd);
    system.Close(fd);
    return offers;
  }

  // Declared before platform, so it is constructed first and destroyed last, outliving the
  // platform that points at it.
  FakeV4l2System cameras;
  ScopedSimulatedPlatform platform;
  LogCapture log;
};

// Among the cases, 800x600 at 25 has no mode of that size; the nearest larger size is 1280x720,
// where MJPEG at 30 reaches 25 and YUYV at 10 does not. At 2560x1440 at 60 no mode reaches the
// rate, so the largest size is taken at its fastest rate, 1920x1080 at 30.
TEST_F(V4l2CameraTest, NegotiationPrefersRawThatReachesTheRateThenMjpegThenTheClosestMode) {
  const struct {
    const char* name;
    FakeCamera camera;
    uint32_t width, height, fps;
    uint32_t pixelFormat, chosenWidth, chosenHeight, chosenFps;
  } cases[] = {
      {"raw reaches the rate", FakeCamera::UvcWebcam(), 640, 480, 30, V4L2_PIX_FMT_YUYV, 640, 480, 30},
      {"the slowest raw rate that reaches", FakeCamera::UvcWebcam(), 640, 480, 15, V4L2_PIX_FMT_YUYV, 640, 480, 15},
      {"HD raw would be a slide show", FakeCamera::UvcWebcam(), 1280, 720, 30, V4L2_PIX_FMT_MJPEG, 1280, 720, 30},
      {"HD raw at its own rate", FakeCamera::UvcWebcam(), 1280, 720, 10, V4L2_PIX_FMT_YUYV, 1280, 720, 10},
      {"full HD only as MJPEG", FakeCamera::UvcWebcam(), 1920, 1080, 30, V4L2_PIX_FMT_MJPEG, 1920, 1080, 30},
      {"a size it lacks: the nearest larger at the rate", FakeCamera::UvcWebcam(), 800, 600, 25, V4L2_PIX_FMT_MJPEG, 1280, 720, 30},
      {"a rate nothing reaches: the nearest size, fastest", FakeCamera::UvcWebcam(), 2560, 1440, 60, V4L2_PIX_FMT_MJPEG, 1920, 1080, 30},
      {"a size it lacks: the next larger, scaled down", FakeCamera::UvcWebcam(), 1024, 576, 30, V4L2_PIX_FMT_MJPEG, 1280, 720, 30},
      {"a smaller raw mode at the rate is not enlarged", YuyvOnlyWebcam(), 1280, 720, 30, V4L2_PIX_FMT_YUYV, 1280, 720, 10},
      {"a larger mode at the rate rather than a slow one", [] { FakeCamera c = YuyvOnlyWebcam(); c.formats[0].sizes.push_back({1920, 1080, {30}}); return c; }(),
       1280, 720, 30, V4L2_PIX_FMT_YUYV, 1920, 1080, 30},
      {"NV12 only", FakeCamera::Nv12Only(), 1280, 720, 30, V4L2_PIX_FMT_NV12, 1280, 720, 30},
      {"NV12 only, scaled up", FakeCamera::Nv12Only(), 1920, 1080, 30, V4L2_PIX_FMT_NV12, 1280, 720, 30},
      {"MJPEG before H264", FakeCamera::H264AndMjpeg(), 1920, 1080, 30, V4L2_PIX_FMT_MJPEG, 1920, 1080, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The interval {1, fps} is seconds per frame, which FramesPerSecond turns back into a rate.
    const auto mode = ChooseV4l2Mode(OffersOf(c.camera), c.width, c.height, {1, c.fps});
    ASSERT_TRUE(mode.has_value());
    EXPECT_EQ(mode->pixelFormat, c.pixelFormat);
    EXPECT_EQ(mode->width, c.chosenWidth);
    EXPECT_EQ(mode->height, c.chosenHeight);
    EXPECT_EQ(mode->interval.FramesPerSecond(), c.chosenFps);
  }
  // An H264-only camera is still a camera.
  FakeCamera h264 = FakeCamera::H264AndMjpeg();
  // Dropping the last format, MJPEG, leaves H264 as the only format the camera offers.
  h264.formats.pop_back();
  const auto mode = ChooseV4l2Mode(OffersOf(h264), 1280, 720, {1, 30});
  ASSERT_TRUE(mode.has_value());
  EXPECT_EQ(mode->pixelFormat, static_cast<uint32_t>(V4L2_PIX_FMT_H264));
}

// What the window offers to choose from: one mode per size, at the fastest rate, the format the
// camera would be opened in for it, largest first.
TEST_F(V4l2CameraTest, ListedModesHaveOneEntryPerSizeAtItsFastestRate) {
  const struct {
    const char* name;
    FakeCamera camera;
    std::vector<CameraModeOffer> listed;
  } cases[] = {
      {"the modelled webcam", FakeCamera::UvcWebcam(),
       {{1920, 1080, "MJPEG", 30}, {1280, 720, "MJPEG", 30}, {640, 480, "YUYV", 30}}},
      {"MJPEG before H264", FakeCamera::H264AndMjpeg(),
       {{1920, 1080, "MJPEG", 30}, {1280, 720, "MJPEG", 30}, {640, 480, "MJPEG", 30}}},
      {"raw only", YuyvOnlyWebcam(), {{1280, 720, "YUYV", 10}, {640, 480, "YUYV", 30}}},
      {"NV12", FakeCamera::Nv12Only(), {{1280, 720, "NV12", 30}, {640, 480, "NV12", 30}}},
  };
  // Each case plugs its camera at index 0 and unplugs it again afterwards, so the catalog always
  // holds exactly one camera.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cameras.Plug(0, c.camera);
    const DeviceCatalog catalog = Platform().Devices();
    ASSERT_EQ(catalog.Video.size(), 1u);
    EXPECT_EQ(ListCameraModes(Platform(), catalog.Video[0]), c.listed);
    cameras.Unplug(0);
  }
}

// Among the cases, a 25 fps request is reported at the camera's 30, NV12 is described as planar
// YUV420P, and 1920x1080 on an NV12-only camera yields its 1280x720. Compressed streams carry
// AV_PIX_FMT_NONE, so their pixel format is not checked.
TEST_F(V4l2CameraTest, CaptureInputDescribesWhatTheCameraReallyDelivers) {
  const struct {
    const char* name;
    FakeCamera camera;
    const char* size;
    const char* rate;
    AVCodecID codec;
    AVPixelFormat pixelFormat;
    int width, height;
    AVRational streamRate;
    uint32_t streamedFormat;
  } cases[] = {
      {"25 asked, the camera runs at 30", FakeCamera::UvcWebcam(), "640x480", "25", AV_CODEC_ID_RAWVIDEO,
       AV_PIX_FMT_YUYV422, 640, 480, {30, 1}, V4L2_PIX_FMT_YUYV},
      {"HD through MJPEG", FakeCamera::UvcWebcam(), "1280x720", "30", AV_CODEC_ID_MJPEG, AV_PIX_FMT_NONE, 1280, 720,
       {30, 1}, V4L2_PIX_FMT_MJPEG},
      {"NV12 as I420", FakeCamera::Nv12Only(), "1280x720", "30", AV_CODEC_ID_RAWVIDEO, AV_PIX_FMT_YUV420P, 1280, 720,
       {30, 1}, V4L2_PIX_FMT_NV12},
      {"the nearest size the camera has", FakeCamera::Nv12Only(), "1920x1080", "30", AV_CODEC_ID_RAWVIDEO,
       AV_PIX_FMT_YUV420P, 1280, 720, {30, 1}, V4L2_PIX_FMT_NV12},
      {"H264 decoded downstream", [] { FakeCamera c = FakeCamera::H264AndMjpeg(); c.formats.pop_back(); return c; }(),
       "640x480", "30", AV_CODEC_ID_H264, AV_PIX_FMT_NONE, 640, 480, {30, 1}, V4L2_PIX_FMT_H264},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cameras.Plug(0, c.camera);
    DeviceContext device("vfwcapture", "0", {{"video_size", c.size}, {"framerate", c.rate}});
    ASSERT_EQ(device.ReadHeader(), 0);
    const AVStream* stream = device.get()->streams[0];
    EXPECT_EQ(stream->codecpar->codec_id, c.codec);
    if (c.pixelFormat != AV_PIX_FMT_NONE) {
      EXPECT_EQ(stream->codecpar->format, c.pixelFormat);
    }
    EXPECT_EQ(stream->codecpar->width, c.width);
    EXPECT_EQ(stream->codecpar->height, c.height);
    // av_cmp_q returns 0 only for equal rationals; on failure the stream's own num/den is printed.
    EXPECT_EQ(av_cmp_q(stream->r_frame_rate, c.streamRate), 0) << stream->r_frame_rate.num << "/" << stream->r_frame_rate.den;
    // The fake records the format each node was last streamed in, which shows the mode the input
    // really picked.
    EXPECT_EQ(cameras.LastStreamed("/dev/video0").pixelFormat, c.streamedFormat);
    device.Close();
    cameras.Unplug(0);
  }
}

// Padded rows, spurious wake-ups, frames stamped by the camera, and the camera pulled out.
TEST_F(V4l2CameraTest, FramesCarryTheCamerasTimeAndUnplugEndsTheStream) {
  // Each 640-pixel YUYV row carries 64 extra bytes, which the input has to strip.
  FakeCamera camera = FakeCamera::UvcWebcam();
  camera.rowPadding = 64;
  // Reads report EAGAIN periodically, so the input has to retry rather than end the stream.
  camera.eagainEvery = 3;
  cameras.Plug(0, camera);
  DeviceContext device("vfwcapture", "0", {{"video_size", "640x480"}, {"framerate", "30"}});
  ASSERT_EQ(device.ReadHeader(), 0);
  // With the padding removed, a YUYV frame is 640 × 480 × 2 = 614400 bytes; with it, every row
  // would carry 64 more.
  const std::vector<int64_t> stamps = ReadFrameTimes(device, 10, 640 * 480 * 2);  // the padding is gone
  ASSERT_EQ(stamps.size(), 10u);
  // The camera's own times: a frame every 33 1/3 ms, however late the reader took them.
  for (size_t i = 1; i < stamps.size(); ++i) {
    const int64_t step = stamps[i] - stamps[i - 1];
    // A step is rounded to a whole number of frame periods; for example 67 ms / 33.33 ms rounds to
    // 2, which is expected at 66.7 ms, within the 1 ms allowed. Dropped frames are accepted,
    // stamps off the camera's clock are not.
    const double frames = std::round(static_cast<double>(step) / (1000.0 / 30));
    EXPECT_GE(frames, 1) << step;
    EXPECT_NEAR(static_cast<double>(step), frames * 1000.0 / 30, 1.0) << step;
  }

  cameras.Unplug(0);
  // Within five seconds of the unplug, reading has to end with AVERROR_EOF, not with another error
  // or a timeout.
  EXPECT_EQ(ReadUntilEnd(device, 5s), AVERROR_EOF) << "the lost camera never ended the stream";
  EXPECT_TRUE(log.Contains("Capture device lost (/dev/video0: No such device), end of stream.\n", AV_LOG_ERROR));
}

// Port numbers are compared as numbers, so port 2 comes before port 10 even though "10" sorts
// first as text; the second camera with the same card name gets a "#2" suffix.
TEST_F(V4l2CameraTest, IdenticalCamerasGetUniqueNamesInBusOrderAndOpenTheOneMeant) {
  FakeCamera left = FakeCamera::UvcWebcam(), right = FakeCamera::UvcWebcam();
  left.busInfo = "usb-0000:00:14.0-2";
  right.busInfo = "usb-0000:00:14.0-10";
  cameras.Plug(0, right);  // plugged in first, but on the later port
  cameras.Plug(2, left);
  const DeviceCatalog catalog = Platform().Devices();
  ASSERT_EQ(catalog.Video.size(), 2u);
  EXPECT_EQ(catalog.Video[0].CardName, "HD Webcam C270");
  EXPECT_EQ(catalog.Video[0].NodePath, "/dev/video2");
  EXPECT_EQ(catalog.Video[1].CardName, "HD Webcam C270 #2");
  EXPECT_EQ(catalog.Video[1].NodePath, "/dev/video0");

  EXPECT_EQ(ResolveCameraByName({"video=HD Webcam C270 #2", "", ""}).url, "/dev/video0");
  EXPECT_EQ(ResolveCameraByName({"video=HD Webcam C270", "", ""}).url, "/dev/video2");
  // Driver index 1 is the second catalog entry, the camera on /dev/video0; a width of 0 on
  // /dev/video2 shows that node was never streamed.
  DeviceContext second("vfwcapture", "1");
  ASSERT_EQ(second.ReadHeader(), 0);
  EXPECT_EQ(cameras.LastStreamed("/dev/video0").width, 640u);
  EXPECT_EQ(cameras.LastStreamed("/dev/video2").width, 0u);
}

TEST_F(V4l2CameraTest, ACameraPluggedInAgainIsFoundUnderItsNewNode) {
  FakeCamera camera = FakeCamera::UvcWebcam();
  FakeCamera other = FakeCamera::Nv12Only();
  other.busInfo = "usb-0000:00:14.0-3";
  cameras.Plug(0, camera);
  cameras.Plug(2, other);
  EXPECT_EQ(ResolveCameraByName({"video=HD Webcam C270", "", ""}).url, "/dev/video0");
  cameras.Unplug(0);
  // With the camera unplugged, the name no longer resolves, and a non-empty error text is returned
  // instead of a URL.
  EXPECT_NE(ResolveCameraByName({"video=HD Webcam C270", "", ""}).error, "");
  cameras.Plug(4, camera);
  EXPECT_EQ(ResolveCameraByName({"video=HD Webcam C270", "", ""}).url, "/dev/video4");
  // Its place in the list follows its port, so driver 0 is still this camera.
  DeviceContext device("vfwcapture", "0");
  ASSERT_EQ(device.ReadHeader(), 0);
  // The device still opens by driver index 0 after the replug, now on node 4.
  EXPECT_GT(cameras.OpenCount("/dev/video4"), 0);
  EXPECT_EQ(cameras.LastStreamed("/dev/video4").pixelFormat, static_cast<uint32_t>(V4L2_PIX_FMT_YUYV));
}

TEST_F(V4l2CameraTest, ByNameInputIsAskedForTheNegotiatedFormatSizeAndRate) {
  cameras.Plug(0, FakeCamera::UvcWebcam());
  const struct {
    const char* size;
    const char* rate;
    AskedOptions expected;
  } cases[] = {
      {"", "", {{"input_format", "yuyv422"}, {"video_size", "640x480"}, {"framerate", "30/1"}}},
      {"1920x1080", "30", {{"input_format", "mjpeg"}, {"video_size", "1920x1080"}, {"framerate", "30/1"}}},
      {"1280x720", "10", {{"input_format", "yuyv422"}, {"video_size", "1280x720"}, {"framerate", "10/1"}}},
      {"640x480", "1000/66", {{"input_format", "yuyv422"}, {"video_size", "640x480"}, {"framerate", "15/1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.size) + "@" + c.rate);
    const InputRedirect redirect = ResolveCameraByName({"video=HD Webcam C270", c.size, c.rate});
    EXPECT_EQ(redirect.formatName, "video4linux2");
    EXPECT_EQ(redirect.url, "/dev/video0");
    EXPECT_EQ(redirect.options, c.expected);
  }
}

// EACCES on open keeps the node out of the usable list; it is listed apart, with its path and
// errno.
TEST_F(V4l2CameraTest, ANodeThatCannotBeOpenedIsListedWithItsReason) {
  FakeCamera locked = FakeCamera::UvcWebcam();
  locked.openError = EACCES;
  cameras.Plug(1, locked);
  const DeviceCatalog catalog = Platform().Devices();
  EXPECT_TRUE(catalog.Video.empty());
  ASSERT_EQ(catalog.UnopenableVideo.size(), 1u);
  EXPECT_EQ(catalog.UnopenableVideo[0].NodePath, "/dev/video1");
  EXPECT_EQ(catalog.UnopenableVideo[0].Error, EACCES);
}

// Recordings through the capture input at the camera's sizes, checked by decoding them.
class V4l2CameraRecordingTest : public V4l2CameraTest,
                                public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(V4l2CameraRecordingTest, RecordingHasTheAskedSizeAndRate) {
  const auto [width, height] = GetParam();
  FakeCamera camera = WebcamWithPictures();
  camera.rowPadding = 32;
  camera.eagainEvery = 5;
  cameras.Plug(0, camera);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const std::string file = folder.filePath("camera.mp4").toStdString();
  const std::string size = std::to_string(width) + "x" + std::to_string(height);

  TFFEncoder encoder;
  ASSERT_TRUE(encoder.LoadLibraries("")) << encoder.LastErrorText();
  // The capture device has to be registered before the task is added, because the input options
  // name it with "-f vfwcapture".
  ASSERT_TRUE(RegisterVFWCaptureDevice());
  TInputOptions video;
  InitInputOptions(&video);
  video.Options = "-f vfwcapture -s " + size + " -r 30";
  // "0" is the camera's driver index in the catalog.
  const int task = encoder.AddTask("0", video);
  ASSERT_GE(task, 0) << encoder.LastErrorText();
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = "-s " + size + " -qscale 6 -c:v mpeg4 -r 30";
  ASSERT_GE(encoder.SetOutput(task, file, output), 0) << encoder.LastErrorText();
  encoder.StartTask(task);
  // About three seconds at 30 fps allows far more than the 30 frames asked for; the changing ramp
  // and the six pictures are what give at least five changed frames.
  std::this_thread::sleep_for(3s);
  encoder.StopTasks(true);

  const auto contents = ProbeRecording(file);
  ASSERT_TRUE(contents.has_value());
  EXPECT_FALSE(contents->decodeErrors);
  EXPECT_EQ(contents->width, width);
  EXPECT_EQ(contents->height, height);
  EXPECT_GT(contents->videoFrames, 30);
  EXPECT_GE(contents->changedFrames, 5);
  EXPECT_EQ(av_cmp_q(contents->frameRate, AVRational{30, 1}), 0) << contents->frameRate.num << "/" << contents->frameRate.den;
  EXPECT_EQ(cameras.LastStreamed("/dev/video0").pixelFormat,
            width == 640 ? static_cast<uint32_t>(V4L2_PIX_FMT_YUYV) : static_cast<uint32_t>(V4L2_PIX_FMT_MJPEG));
}

// Each instance is named by its size, such as "640x480".
INSTANTIATE_TEST_SUITE_P(CameraSizes, V4l2CameraRecordingTest,
                         ::testing::Values(std::pair{640, 480}, std::pair{1920, 1080}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

// Both camera paths as the session opens them (its option texts, which carry no size for the
// camera, and the frame size and rate it asks the camera for beside them) into a recording made at
// that size: the camera is opened in the mode that gives that size and rate, and the picture in
// the file is the camera's own, not an enlargement of a smaller one.
TEST_F(V4l2CameraTest, RecordingsOnBothPathsAskTheCameraForTheSessionsFrameSize) {
  // Registers the input the by-name path opens, so that its options can be read back through
  // LastModelledV4l2Opening.
  RegisterModelledV4l2Input();
  FakeCamera camera = FakeCamera::UvcWebcam();
  for (const auto& [width, height] : {std::pair{640, 480}, {1280, 720}, {1920, 1080}}) {
    // Two pictures of one-pixel columns per MJPEG size; that detail is lost if a smaller picture
    // is enlarged.
    camera.compressedFrames[{V4L2_PIX_FMT_MJPEG, width, height}] = MjpegFrames(width, height, 2, OnePixelColumns);
  }
  cameras.Plug(0, camera);
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TFFEncoder encoder;
  ASSERT_TRUE(encoder.LoadLibraries("")) << encoder.LastErrorText();
  ASSERT_TRUE(RegisterVFWCaptureDevice());

  const struct {
    const char* name;
    int width, height, delay;
    uint32_t pixelFormat, cameraWidth, cameraHeight, cameraRate;
  } cases[] = {
      {"HD at 30: MJPEG", 1280, 720, 33, V4L2_PIX_FMT_MJPEG, 1280, 720, 30},
      {"full HD at 30: MJPEG", 1920, 1080, 33, V4L2_PIX_FMT_MJPEG, 1920, 1080, 30},
      {"VGA at 30: raw", 640, 480, 33, V4L2_PIX_FMT_YUYV, 640, 480, 30},
      {"HD at 10: raw", 1280, 720, 100, V4L2_PIX_FMT_YUYV, 1280, 720, 10},
      {"a size the camera lacks: the next larger, scaled down", 1024, 576, 33, V4L2_PIX_FMT_MJPEG, 1280, 720, 30},
  };
  for (const bool byName : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(byName ? "by name, " : "capture driver, ") + c.name);
      const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
      // The rate is written as 1000 over a delay in milliseconds: a delay of 33 gives about 30.3
      // fps and negotiates to 30, and a delay of 100 gives 10.
      const std::string rate = "1000/" + std::to_string(c.delay);
      const int task = AddCameraTask(encoder, byName, "HD Webcam C270", size, rate);
      ASSERT_GE(task, 0) << encoder.LastErrorText();

      // The camera's mode is checked as soon as the task is added, before it is started.
      const FakeV4l2System::Streamed streamed = cameras.LastStreamed("/dev/video0");
      EXPECT_EQ(streamed.pixelFormat, c.pixelFormat);
      EXPECT_EQ(streamed.width, c.cameraWidth);
      EXPECT_EQ(streamed.height, c.cameraHeight);
      EXPECT_EQ(streamed.framesPerSecond, c.cameraRate);
      if (byName) {
        const ModelledV4l2Opening opening = LastModelledV4l2Opening();
        EXPECT_EQ(opening.inputFormat, c.pixelFormat == V4L2_PIX_FMT_MJPEG ? "mjpeg" : "yuyv422");
        EXPECT_EQ(opening.videoSize, std::to_string(c.cameraWidth) + "x" + std::to_string(c.cameraHeight));
        EXPECT_EQ(opening.framerate, std::to_string(c.cameraRate) + "/1");
      }
      TVideoInputMode mode;
      ASSERT_TRUE(encoder.VideoInputMode(task, &mode));
      EXPECT_EQ(mode.Width, static_cast<int>(c.cameraWidth));
      EXPECT_EQ(mode.Height, static_cast<int>(c.cameraHeight));
      EXPECT_EQ(mode.Format, c.pixelFormat == V4L2_PIX_FMT_MJPEG ? "MJPEG" : "YUYV");
      EXPECT_NEAR(mode.FramesPerSecond, c.cameraRate, 0.01);

      // The file name holds both the size and the path, so no case overwrites another case's
      // recording.
      const std::string file = folder.filePath(QString::fromStdString(size + (byName ? "-name" : "-vfw") + ".mp4")).toStdString();
      TOutputOptions output;
      InitOutputOptions(&output);
      // The output is scaled to the session's size, so for 1024x576 the camera's 1280x720 is
      // scaled down.
      output.Options = " -s " + size + " -qscale 6  -c:v mpeg4  -b:v 320k -r " + rate;
      ASSERT_GE(encoder.SetOutput(task, file, output), 0) << encoder.LastErrorText();
      encoder.StartTask(task);
      std::this_thread::sleep_for(1500ms);
      encoder.StopTasks(true);
      // Tasks are cleared after each recording, so every case adds its task to an empty encoder.
      encoder.ClearTasks();

      const auto contents = ProbeRecording(file);
      ASSERT_TRUE(contents.has_value());
      EXPECT_FALSE(contents->decodeErrors);
      EXPECT_EQ(contents->width, c.width);
      EXPECT_EQ(contents->height, c.height);
      EXPECT_GT(contents->videoFrames, 5);
      // The contrast check only holds where the camera delivered MJPEG pictures at the recorded
      // width itself; raw modes carry no column pictures, and scaled pictures lose some of the
      // contrast.
      if (c.pixelFormat == V4L2_PIX_FMT_MJPEG && c.cameraWidth == static_cast<uint32_t>(c.width)) {
        // Columns of 40 and 215 keep a contrast near 175; enlarged from VGA they would blur to a fraction of it.
        EXPECT_GT(contents->neighbourContrast, 100) << "the camera's one-pixel columns are gone";
      }
    }
  }
}

}  // namespace
