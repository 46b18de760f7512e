// Cameras reached through PipeWire, met through a real PipeWire server with camera nodes made by
// GStreamer (videotestsrc into pipewiresink, as a desktop's camera node): how they are listed
// beside the modelled V4L2 cameras, what they deliver, how they end, and recordings made through
// them on both camera paths. Without a server (or without GStreamer's PipeWire elements) the
// tests that need one are skipped.

#include "devices/device_listing.h"
#include "devices/vfwcapture.h"
#include "encoder/ffencoder.h"
#include "platform/camera_modes.h"
#include "platform/linux/pipewire_camera_listing.h"
#include "platform/linux/pipewire_connection.h"
#include "platform/linux/pipewire_formats.h"
#include "platform/sim/fake_v4l2_cameras.h"
#include "tests/devices/camera_tasks.h"
#include "tests/devices/device_test_support.h"
#include "tests/devices/recording_probe.h"
#include "tests/simulated_platform.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <linux/videodev2.h>
#include <spa/param/format.h>
#include <spa/param/param.h>
#include <spa/param/video/raw.h>

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;

std::vector<std::string> CameraNames(const DeviceCatalog& catalog) {
  std::vector<std::string> names;
  for (const VideoCaptureDevice& camera : catalog.Video) names.push_back(camera.CardName);
  return names;
}

// A camera node as a desktop offers one: a test picture moving sideways at 30 frames a second.
struct CameraNode {
  std::string name;         // node.name
  std::string description;
  std::string caps = "video/x-raw,format=YUY2,width=1280,height=720,framerate=30/1";
  bool mjpeg = false;
  std::string extraProperties;  // ",key=value..." added to the stream's properties
};

}  // namespace

class PipeWireCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("VEXLO_TEST_DEVICES");
    platform.UseV4l2(&cameras);
    platform.UseMachineDevices(PipeWireCameras::Listed);
    if (!PipeWireConnection::Open()) GTEST_SKIP() << "no PipeWire server to reach";
    if (QStandardPaths::findExecutable("gst-launch-1.0").isEmpty()) GTEST_SKIP() << "gst-launch-1.0 is not installed";
  }

  void TearDown() override { StopNodes(); }

  void StopNodes() {
    for (auto& node : nodes) {
      node->terminate();
      node->waitForFinished(5000);
    }
    nodes.clear();
  }

  // Starts the node and waits until the catalog lists it under `listedName`.
  QProcess& Start(const CameraNode& node, const std::string& listedName) {
    // gst-launch splits its words on blanks, quoted or not, unless they are escaped.
    QString description = QString::fromStdString(node.description);
    description.replace(" ", "\\ ");
    QStringList words = {"-q", "videotestsrc", "is-live=true", "pattern=smpte", "horizontal-speed=8", "!",
                         QString::fromStdString(node.caps)};
    if (node.mjpeg) words << "!" << "jpegenc";
    // The pictures are made in memory of their own: drawn straight into the sink's buffers, the
    // sink has none left for the next stream once the first has come and gone.
    words << "!" << "identity" << "drop-allocation=true";
    words << "!" << "pipewiresink" << "mode=provide"
          << QString::fromStdString("stream-properties=props,media.class=\"Video/Source\",media.role=Camera,node.name=" +
                                    node.name + ",node.description=\"" + description.toStdString() + "\"" + node.extraProperties);
    auto& process = *nodes.emplace_back(std::make_unique<QProcess>());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start("gst-launch-1.0", words);
    EXPECT_TRUE(process.waitForStarted());
    WaitUntilListed(listedName);
    return process;
  }

  void WaitUntilListed(const std::string& name) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < 10s) {
      const std::vector<std::string> names = CameraNames(Platform().Devices());
      if (std::find(names.begin(), names.end(), name) != names.end()) return;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << name << " was never listed";
  }

  FakeV4l2System cameras;
  ScopedSimulatedPlatform platform;
  LogCapture log;
  std::vector<std::unique_ptr<QProcess>> nodes;
};

// Which PipeWire nodes are the V4L2 cameras again, seen through the desktop, and which are
// cameras of their own; and the names those get.
TEST(PipeWireCameraListingTest, NodesReadingAListedV4l2CameraAreLeftOutAndNamesStayUnique) {
  const VideoCaptureDevice webcam{"HD Webcam C270", "/dev/video0", false, "usb-0000:00:14.0-1"};
  const struct {
    const char* name;
    PipeWireCameraNode node;
    std::vector<std::string> listed;
  } cases[] = {
      {"a MIPI camera", {40, "libcamera_input", "Built-in Front Camera", {}, ""}, {"Built-in Front Camera"}},
      {"the webcam by its object path", {41, "v4l2_input.pci", "Webcam", {"/dev/video0"}, ""}, {}},
      {"the webcam by its device's bus", {42, "v4l2_input.usb", "Webcam", {"/dev/video7"}, "usb-0000:00:14.0-1"}, {}},
      {"another V4L2 node than ours", {43, "v4l2_input.other", "Capture Card", {"/dev/video4"}, "pci-0000:03:00.0"}, {"Capture Card"}},
      {"a name the webcam has", {44, "libcamera_input.2", "HD Webcam C270", {}, ""}, {"HD Webcam C270 #2"}},
      {"a node without a name cannot be opened", {45, "", "Nameless", {}, ""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<VideoCaptureDevice> listed = CamerasBesideV4l2({c.node}, {webcam});
    std::vector<std::string> names;
    for (const VideoCaptureDevice& camera : listed) {
      names.push_back(camera.CardName);
      EXPECT_EQ(camera.PipeWireNode, c.node.Name);
      EXPECT_TRUE(camera.NodePath.empty());
    }
    EXPECT_EQ(names, c.listed);
  }
  // Two nodes of the same name are both listed, the second told apart.
  const auto twins = CamerasBesideV4l2({{1, "a", "Camera", {}, ""}, {2, "b", "Camera", {}, ""}}, {});
  ASSERT_EQ(twins.size(), 2u);
  EXPECT_EQ(twins[1].CardName, "Camera #2");
}

// No server: the program is as it was without PipeWire.
TEST(PipeWireCameraAbsentTest, WithoutAServerOnlyTheV4l2CamerasAreThere) {
  const char* remote = std::getenv("PIPEWIRE_REMOTE");
  const std::string saved = remote ? remote : "";
  setenv("PIPEWIRE_REMOTE", "vexlo-no-such-pipewire", 1);
  FakeV4l2System cameras;
  cameras.Plug(0, FakeCamera::UvcWebcam());
  ScopedSimulatedPlatform platform;
  platform.UseV4l2(&cameras);
  platform.UseMachineDevices(PipeWireCameras::Listed);
  EXPECT_EQ(PipeWireConnection::Open(), nullptr);
  EXPECT_EQ(CameraNames(Platform().Devices()), std::vector<std::string>{"HD Webcam C270"});
  std::string name, version;
  EXPECT_FALSE(Platform().CaptureDrivers().GetDriverDescription(1, &name, &version));
  EXPECT_EQ(Platform().CaptureDrivers().Connect(1), nullptr);
  if (remote) {
    setenv("PIPEWIRE_REMOTE", saved.c_str(), 1);
  } else {
    unsetenv("PIPEWIRE_REMOTE");
  }
}

TEST_F(PipeWireCameraTest, ListedOnceAfterTheV4l2CamerasWithItsNameAndModes) {
  cameras.Plug(0, FakeCamera::UvcWebcam());
  // The desktop's own view of the modelled webcam, which must not be listed a second time.
  Start({"vexlo-desktop-webcam", "Desktop Webcam", "video/x-raw,format=YUY2,width=640,height=480,framerate=30/1",
         false, ",object.path=\"v4l2:/dev/video0\""},
        "HD Webcam C270");
  Start({"vexlo-pipe-camera", "Pipe Camera"}, "Pipe Camera");

  const DeviceCatalog catalog = Platform().Devices();
  EXPECT_EQ(CameraNames(catalog), (std::vector<std::string>{"HD Webcam C270", "Pipe Camera"}));
  ASSERT_EQ(catalog.Video.size(), 2u);
  EXPECT_EQ(ListCameraModes(platform, catalog.Video[1]), (std::vector<CameraModeOffer>{{1280, 720, "YUYV", 30}}));
  std::string name, version;
  ASSERT_TRUE(Platform().CaptureDrivers().GetDriverDescription(1, &name, &version));
  EXPECT_EQ(name, "Pipe Camera");
  EXPECT_FALSE(version.empty());
  QStringList listed;
  ASSERT_TRUE(ListDeviceNames(listed, VideoInputDeviceCategory, true));
  EXPECT_EQ(listed, (QStringList{"video=HD Webcam C270", "video=Pipe Camera"}));
}

TEST_F(PipeWireCameraTest, FramesCarryTheBuffersTimeAndTheNodeGoingAwayEndsTheStream) {
  QProcess& node = Start({"vexlo-pipe-camera", "Pipe Camera"}, "Pipe Camera");
  DeviceContext device("vfwcapture", "0", {{"video_size", "1280x720"}, {"framerate", "30"}});
  ASSERT_EQ(device.ReadHeader(), 0);
  const AVCodecParameters* codec = device.get()->streams[0]->codecpar;
  EXPECT_EQ(codec->width, 1280);
  EXPECT_EQ(codec->height, 720);
  EXPECT_EQ(codec->format, AV_PIX_FMT_YUYV422);
  const std::vector<int64_t> stamps = ReadFrameTimes(device, 15, 1280 * 720 * 2);
  ASSERT_EQ(stamps.size(), 15u);
  // A frame every 33 1/3 ms, as the graph ran them: a cycle that starts late on a busy machine
  // is made up by the next ones, so the frames keep the node's rate on the whole.
  for (size_t i = 1; i < stamps.size(); ++i) {
    EXPECT_GT(stamps[i], stamps[i - 1]);
    EXPECT_LT(stamps[i] - stamps[i - 1], 2 * 1000 / 30) << "a frame taken for two";
  }
  EXPECT_NEAR(static_cast<double>(stamps.back() - stamps.front()) / static_cast<double>(stamps.size() - 1), 1000.0 / 30, 3.0);

  node.terminate();
  EXPECT_EQ(ReadUntilEnd(device, 5s), AVERROR_EOF) << "the node going away never ended the stream";
  EXPECT_TRUE(log.Contains("Capture device lost (vexlo-pipe-camera: the camera node went away), end of stream.\n", AV_LOG_ERROR));
}

// Recordings at the node's size through both camera paths, the raw node and an MJPEG one,
// checked by decoding them.
class PipeWireCameraRecordingTest : public PipeWireCameraTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PipeWireCameraRecordingTest, BothPathsRecordTheMovingPictureAtTheNodesRate) {
  const bool mjpeg = GetParam();
  // JPEG pictures are made from I420.
  const std::string caps = std::string("video/x-raw,format=") + (mjpeg ? "I420" : "YUY2") + ",width=1280,height=720,framerate=30/1";
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  TFFEncoder encoder;
  ASSERT_TRUE(encoder.LoadLibraries("")) << encoder.LastErrorText();
  ASSERT_TRUE(RegisterVFWCaptureDevice());
  ASSERT_TRUE(RegisterWaveCaptureDevice());
  // One node for both paths: the second recording opens the camera again.
  Start({"vexlo-pipe-camera", "Pipe Camera", caps, mjpeg, ""}, "Pipe Camera");
  for (const bool byName : {false, true}) {
    SCOPED_TRACE(byName ? "by name" : "capture driver");
    const int task = AddCameraTask(encoder, byName, "Pipe Camera", "1280x720", "30");
    ASSERT_GE(task, 0) << encoder.LastErrorText();
    // The server's microphone beside it: its sound keeps its own clock, not the camera node's.
    ASSERT_GE(AddDefaultSoundInput(encoder, task), 0) << encoder.LastErrorText();
    TVideoInputMode mode;
    ASSERT_TRUE(encoder.VideoInputMode(task, &mode));
    EXPECT_EQ(mode.Width, 1280);
    EXPECT_EQ(mode.Height, 720);
    EXPECT_EQ(mode.Format, mjpeg ? "MJPEG" : "YUYV");
    const std::string file = folder.filePath(byName ? "name.mp4" : "driver.mp4").toStdString();
    TOutputOptions output;
    InitOutputOptions(&output);
    output.Options = "-s 1280x720 -qscale 6 -c:v mpeg4 -r 30 -c:a aac";
    ASSERT_GE(encoder.SetOutput(task, file, output), 0) << encoder.LastErrorText();
    encoder.StartTask(task);
    std::this_thread::sleep_for(3s);
    encoder.StopTasks(true);
    encoder.ClearTasks();

    const auto contents = ProbeRecording(file);
    ASSERT_TRUE(contents.has_value());
    EXPECT_FALSE(contents->decodeErrors);
    EXPECT_EQ(contents->width, 1280);
    EXPECT_EQ(contents->height, 720);
    EXPECT_GT(contents->videoFrames, 60);
    EXPECT_GE(contents->changedFrames, contents->videoFrames / 2);  // the picture moves every frame
    EXPECT_EQ(av_cmp_q(contents->frameRate, AVRational{30, 1}), 0) << contents->frameRate.num << "/" << contents->frameRate.den;
    const double videoSeconds = contents->videoFrames / 30.0;
    EXPECT_NEAR(contents->audioSeconds, videoSeconds, 0.2);
    EXPECT_NEAR(contents->audioFrequency, 440, 10);
  }
}

INSTANTIATE_TEST_SUITE_P(NodeFormats, PipeWireCameraRecordingTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mjpeg" : "Yuyv"; });

// The desktop's camera portal on the test's session bus, with its permission store in a scratch
// folder, pre-seeded with the user's answer for this program (a program outside a sandbox is the
// application ""), and GTK's backend on a virtual display of its own (the portal fails without it).
class PipeWireCameraPortalTest : public PipeWireCameraTest {
 protected:
  void SetUp() override {
    PipeWireCameraTest::SetUp();
    if (IsSkipped()) return;
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* program : {PortalProgram, PermissionStoreProgram, GtkBackendProgram}) {
      if (!QFileInfo(program).isExecutable()) GTEST_SKIP() << program << " is not installed";
    }
    ASSERT_TRUE(data.isValid());
    environment.insert("XDG_DATA_HOME", data.path());
    environment.insert("XDG_CURRENT_DESKTOP", "GNOME");
    // Xvfb names the free display it took.
    QProcess& display = Run("Xvfb", {"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, true);
    ASSERT_TRUE(display.waitForReadyRead(10000));
    environment.insert("DISPLAY", ":" + QString::fromLatin1(display.readLine()).trimmed());
  }

  void TearDown() override {
    for (auto service = services.rbegin(); service != services.rend(); ++service) {
      (*service)->terminate();
      (*service)->waitForFinished(5000);
    }
    PipeWireCameraTest::TearDown();
  }

  // The store with `answer` for the cameras, then the portal, which must see the camera node.
  // Without an answer the portal would ask the user through its backend, which is then left out:
  // the portal answers for its properties but fails the question itself.
  void StartPortal(const char* answer) {
    Run(PermissionStoreProgram, {"--replace"});
    ASSERT_TRUE(WaitForName("org.freedesktop.impl.portal.PermissionStore"));
    if (answer) SeedAndStartBackend(answer);
    Run(PortalProgram, {"--replace"});
    ASSERT_TRUE(WaitForName("org.freedesktop.portal.Desktop"));
  }

  void SeedAndStartBackend(const char* answer) {
    QProcess seed;
    seed.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore", "--object-path",
                         "/org/freedesktop/impl/portal/PermissionStore", "--method",
                         "org.freedesktop.impl.portal.PermissionStore.SetPermission", "devices", "true", "camera", "",
                         QString("['%1']").arg(answer)});
    ASSERT_TRUE(seed.waitForFinished(10000));
    ASSERT_EQ(seed.exitCode(), 0) << seed.readAllStandardError().toStdString();
    Run(GtkBackendProgram, {"--replace"});
    ASSERT_TRUE(WaitForName("org.freedesktop.impl.portal.desktop.gtk"));
  }

  QProcess& Run(const char* program, const QStringList& arguments, bool readOutput = false) {
    auto& service = *services.emplace_back(std::make_unique<QProcess>());
    service.setProcessEnvironment(environment);
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!readOutput) service.setStandardOutputFile(QProcess::nullDevice());
    service.start(program, arguments);
    EXPECT_TRUE(service.waitForStarted()) << program;
    return service;
  }

  static bool WaitForName(const char* name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      QProcess check;
      check.start("gdbus", {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                            "--method", "org.freedesktop.DBus.NameHasOwner", name});
      if (check.waitForFinished(5000) && check.readAllStandardOutput().contains("true")) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  static constexpr const char* PortalProgram = "/usr/libexec/xdg-desktop-portal";
  static constexpr const char* PermissionStoreProgram = "/usr/libexec/xdg-permission-store";
  static constexpr const char* GtkBackendProgram = "/usr/libexec/xdg-desktop-portal-gtk";
  QTemporaryDir data;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  std::vector<std::unique_ptr<QProcess>> services;
};

// A portal that fails the question is no refusal: the camera is reached through the user's own
// PipeWire, and the portal is asked again next time. An answer stands for the run, so this comes
// first.
TEST_F(PipeWireCameraPortalTest, APortalThatFailsTheQuestionLeavesTheCameraToPipeWire) {
  Start({"vexlo-pipe-camera", "Pipe Camera"}, "Pipe Camera");
  StartPortal(nullptr);
  for (int listing = 0; listing < 2; ++listing) {
    const DeviceCatalog catalog = Platform().Devices();
    EXPECT_FALSE(catalog.CameraPortalRefused);
    EXPECT_EQ(CameraNames(catalog), std::vector<std::string>{"Pipe Camera"});
  }
}

TEST_F(PipeWireCameraPortalTest, AllowedTheCameraIsReachedThroughThePortalsRemote) {
  Start({"vexlo-pipe-camera", "Pipe Camera"}, "Pipe Camera");
  StartPortal("yes");
  WaitUntilListed("Pipe Camera");
  const DeviceCatalog catalog = Platform().Devices();
  EXPECT_FALSE(catalog.CameraPortalRefused);
  DeviceContext device("vfwcapture", "0", {{"video_size", "1280x720"}, {"framerate", "30"}});
  ASSERT_EQ(device.ReadHeader(), 0);
  EXPECT_EQ(ReadFrameTimes(device, 5, 1280 * 720 * 2).size(), 5u);
}

// Refused, the camera is not listed although PipeWire itself could be reached, and the catalog
// says why. The refusal stands for the rest of the run, so this comes last.
TEST_F(PipeWireCameraPortalTest, RefusedTheCatalogSaysSoInsteadOfListingTheCamera) {
  Start({"vexlo-pipe-camera", "Pipe Camera"}, "Pipe Camera");
  StartPortal("no");
  const DeviceCatalog catalog = Platform().Devices();
  EXPECT_TRUE(catalog.Video.empty());
  EXPECT_TRUE(catalog.CameraPortalRefused);
}

namespace {

// An EnumFormat parameter as a camera node offers it, with choices where the node has them.
struct OfferedFormat {
  uint32_t subtype = SPA_MEDIA_SUBTYPE_raw;
  std::vector<uint32_t> formats;     // an enumeration when more than one
  std::vector<spa_rectangle> sizes;  // one value, or a range's default, minimum, maximum
  std::vector<spa_fraction> rates;   // likewise
  bool ranges = false;
};

const spa_pod* BuildOffer(spa_pod_builder& builder, const OfferedFormat& offer) {
  spa_pod_frame object{}, choice{};
  spa_pod_builder_push_object(&builder, &object, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat);
  spa_pod_builder_prop(&builder, SPA_FORMAT_mediaType, 0);
  spa_pod_builder_id(&builder, SPA_MEDIA_TYPE_video);
  spa_pod_builder_prop(&builder, SPA_FORMAT_mediaSubtype, 0);
  spa_pod_builder_id(&builder, offer.subtype);
  if (!offer.formats.empty()) {
    spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_format, 0);
    spa_pod_builder_push_choice(&builder, &choice, SPA_CHOICE_Enum, 0);
    spa_pod_builder_id(&builder, offer.formats[0]);  // the default
    for (const uint32_t format : offer.formats) spa_pod_builder_id(&builder, format);
    spa_pod_builder_pop(&builder, &choice);
  }
  const uint32_t kind = offer.ranges ? SPA_CHOICE_Range : SPA_CHOICE_Enum;
  const uint32_t single = SPA_CHOICE_None;
  spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_size, 0);
  spa_pod_builder_push_choice(&builder, &choice, offer.sizes.size() > 1 ? kind : single, 0);
  if (offer.sizes.size() > 1 && !offer.ranges) spa_pod_builder_rectangle(&builder, offer.sizes[0].width, offer.sizes[0].height);
  for (const spa_rectangle& size : offer.sizes) spa_pod_builder_rectangle(&builder, size.width, size.height);
  spa_pod_builder_pop(&builder, &choice);
  spa_pod_builder_prop(&builder, SPA_FORMAT_VIDEO_framerate, 0);
  spa_pod_builder_push_choice(&builder, &choice, offer.rates.size() > 1 ? kind : single, 0);
  if (offer.rates.size() > 1 && !offer.ranges) spa_pod_builder_fraction(&builder, offer.rates[0].num, offer.rates[0].denom);
  for (const spa_fraction& rate : offer.rates) spa_pod_builder_fraction(&builder, rate.num, rate.denom);
  spa_pod_builder_pop(&builder, &choice);
  return static_cast<const spa_pod*>(spa_pod_builder_pop(&builder, &object));
}

struct OfferedSize {
  uint32_t pixelFormat, width, height;
  std::vector<double> framesPerSecond;
  bool operator==(const OfferedSize&) const = default;
};

std::vector<OfferedSize> Flatten(const std::vector<V4l2FormatOffer>& offers) {
  std::vector<OfferedSize> flat;
  for (const V4l2FormatOffer& offer : offers) {
    for (const V4l2SizeOffer& size : offer.sizes) {
      std::vector<double> rates;
      for (const V4l2Interval& interval : size.intervals) rates.push_back(interval.FramesPerSecond());
      flat.push_back({offer.pixelFormat, size.width, size.height, rates});
    }
  }
  return flat;
}

}  // namespace

// What a node's EnumFormat offers, in V4L2's terms: enumerations listed, ranges taken as V4L2
// takes a stepwise camera, formats this program cannot read left out; and a chosen mode asked
// back exactly.
TEST(PipeWireCameraFormatsTest, OffersAreReadAsV4l2OffersAndAModeIsAskedExactly) {
  const struct {
    const char* name;
    std::vector<OfferedFormat> params;
    std::vector<OfferedSize> expected;
  } cases[] = {
      {"one fixed raw mode", {{SPA_MEDIA_SUBTYPE_raw, {SPA_VIDEO_FORMAT_YUY2}, {{1280, 720}}, {{30, 1}}}},
       {{V4L2_PIX_FMT_YUYV, 1280, 720, {30}}}},
      {"enumerated formats, sizes and rates",
       {{SPA_MEDIA_SUBTYPE_raw, {SPA_VIDEO_FORMAT_NV12, SPA_VIDEO_FORMAT_I420}, {{640, 480}, {1920, 1080}}, {{30, 1}, {15, 1}}}},
       {{V4L2_PIX_FMT_NV12, 640, 480, {30, 15}}, {V4L2_PIX_FMT_NV12, 1920, 1080, {30, 15}},
        {V4L2_PIX_FMT_YUV420, 640, 480, {30, 15}}, {V4L2_PIX_FMT_YUV420, 1920, 1080, {30, 15}}}},
      {"ranges: the default and the largest size, the default, slowest and fastest rates",
       {{SPA_MEDIA_SUBTYPE_raw, {SPA_VIDEO_FORMAT_NV12}, {{1280, 720}, {64, 64}, {2592, 1944}}, {{30, 1}, {1, 1}, {60, 1}}, true}},
       {{V4L2_PIX_FMT_NV12, 1280, 720, {30, 1, 60}}, {V4L2_PIX_FMT_NV12, 2592, 1944, {30, 1, 60}}}},
      {"ranges up to the type's limits, as a converting node offers them: their default",
       {{SPA_MEDIA_SUBTYPE_raw, {SPA_VIDEO_FORMAT_UYVY}, {{320, 240}, {1, 1}, {INT32_MAX, INT32_MAX}}, {{25, 1}, {0, 1}, {INT32_MAX, 1}}, true}},
       {{V4L2_PIX_FMT_UYVY, 320, 240, {25}}}},
      {"MJPEG beside raw, merged per format across parameters",
       {{SPA_MEDIA_SUBTYPE_mjpg, {}, {{1280, 720}}, {{30, 1}}}, {SPA_MEDIA_SUBTYPE_mjpg, {}, {{640, 480}}, {{30, 1}}},
        {SPA_MEDIA_SUBTYPE_raw, {SPA_VIDEO_FORMAT_YUY2}, {{640, 480}}, {{30, 1}}}},
       {{V4L2_PIX_FMT_MJPEG, 1280, 720, {30}}, {V4L2_PIX_FMT_MJPEG, 640, 480, {30}}, {V4L2_PIX_FMT_YUYV, 640, 480, {30}}}},
      {"a variable rate names no interval", {{SPA_MEDIA_SUBTYPE_raw, {SPA_VIDEO_FORMAT_YUY2}, {{640, 480}}, {{0, 1}}}},
       {{V4L2_PIX_FMT_YUYV, 640, 480, {}}}},
      {"formats this program cannot read", {{SPA_MEDIA_SUBTYPE_raw, {SPA_VIDEO_FORMAT_v210}, {{640, 480}}, {{30, 1}}},
                                            {SPA_MEDIA_SUBTYPE_vp8, {}, {{640, 480}}, {{30, 1}}}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<V4l2FormatOffer> offers;
    for (const OfferedFormat& param : c.params) {
      uint8_t room[1024];
      spa_pod_builder builder{};
      spa_pod_builder_init(&builder, room, sizeof room);
      AddPipeWireFormatOffers(BuildOffer(builder, param), offers);
    }
    EXPECT_EQ(Flatten(offers), c.expected);
  }

  for (const V4l2Mode& mode : {V4l2Mode{V4L2_PIX_FMT_NV12, 1920, 1080, {1, 30}}, V4l2Mode{V4L2_PIX_FMT_MJPEG, 1280, 720, {1001, 30000}}}) {
    uint8_t room[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, room, sizeof room);
    const std::optional<V4l2Mode> parsed = ParsePipeWireFormat(BuildPipeWireFormat(builder, mode));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->pixelFormat, mode.pixelFormat);
    EXPECT_EQ(parsed->width, mode.width);
    EXPECT_EQ(parsed->height, mode.height);
    EXPECT_EQ(parsed->interval.numerator, mode.interval.numerator);
    EXPECT_EQ(parsed->interval.denominator, mode.interval.denominator);
  }
}
