// The window with the modelled webcam instead of the test camera: the camera is asked for the
// frame size and rate of "录像设置", the status bar says what it gives, and "摄像头分辨率" lists
// what it offers.
#include "tests/session/session_window_fixture.h"

#include "platform/sim/fake_v4l2_cameras.h"
#include "tests/simulated_platform.h"

#include <QBuffer>
#include <QImageWriter>

#include <linux/videodev2.h>

namespace {

// A JPEG picture of grey columns one pixel wide, dark and light in turn: detail that does not
// survive being enlarged from a smaller picture.
std::vector<uint8_t> OnePixelColumnsJpeg(int width, int height) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] = x % 2 ? qRgb(215, 215, 215) : qRgb(40, 40, 40);
  }
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpg");
  writer.setQuality(95);
  writer.write(picture);
  return {buffer.data().begin(), buffer.data().end()};
}

// Mean difference of horizontally neighbouring grey values: near 175 for the columns above,
// about a third of that once they have been enlarged.
double NeighbourContrast(const QImage& picture) {
  double sum = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 1; x < picture.width(); ++x) sum += std::abs(qGray(picture.pixel(x, y)) - qGray(picture.pixel(x - 1, y)));
  }
  return sum / ((picture.width() - 1.0) * picture.height());
}

class CameraModes : public SessionEndToEnd {
 protected:
  void SetUp() override {
    // The modelled webcam is the first camera; the test microphone stays.
    qputenv("VEXLO_TEST_DEVICES", "microphone");
    FakeCamera webcam = FakeCamera::UvcWebcam();
    for (const auto& [width, height] : {std::pair{640, 480}, {1280, 720}, {1920, 1080}}) {
      webcam.compressedFrames[{V4L2_PIX_FMT_MJPEG, width, height}] = {OnePixelColumnsJpeg(width, height)};
    }
    cameras_.Plug(0, webcam);
    platform_.UseV4l2(&cameras_);
    platform_.UseMachineDevices();
    SessionEndToEnd::SetUp();
    window_->rg->setItemIndex(4);  // "不录制声音": the picture is what is looked at here
  }

  void TearDown() override {
    SessionEndToEnd::TearDown();
    qputenv("VEXLO_TEST_DEVICES", "1");
  }

  void SetFrame(int width, int height, int delay) {
    window_->se1->setValue(width);
    window_->se2->setValue(height);
    window_->e_frame->setValue(delay);
  }

  void Reconnect() {
    window_->btn_close->click();
    window_->btn_open->click();
    ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  }

  FakeV4l2System::Streamed Streamed() const { return cameras_.LastStreamed("/dev/video0"); }

  FakeV4l2System cameras_;
  ScopedSimulatedPlatform platform_;
};

TEST_F(CameraModes, TheCameraIsAskedForTheFrameSizeAndItsOwnPictureIsRecorded) {
  // "使用vfw": FFmpeg's own input behind the by-name path opens real nodes only (the device tests
  // meet that path with a stand-in for it); the session asks both paths alike.
  window_->RadioButton2->setChecked(true);
  SetFrame(1280, 720, 33);
  StartPreview();
  EXPECT_EQ(window_->StatusText(), QStringLiteral("摄像头: 1280x720 MJPEG 30帧/秒"));
  EXPECT_EQ(Streamed().pixelFormat, static_cast<uint32_t>(V4L2_PIX_FMT_MJPEG));
  EXPECT_EQ(Streamed().width, 1280u);
  RunEventsFor(300);
  EXPECT_EQ(window_->StatusText(), QStringLiteral("摄像头: 1280x720 MJPEG 30帧/秒")) << "the preview overwrote it";

  window_->B_avi_start->click();
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  RunEventsFor(1'500);
  window_->b_avi_stop->click();
  // The preview after the recording asks the camera for the same size.
  EXPECT_EQ(Streamed().pixelFormat, static_cast<uint32_t>(V4L2_PIX_FMT_MJPEG));
  EXPECT_EQ(Streamed().width, 1280u);
  EXPECT_EQ(Streamed().height, 720u);
  ExpectCompleteRecordingOfAtLeastOneSecond();
  const QImage frame = DecodedFrameAt(RecordingFile(), 0.8, home_->filePath("frame.png"));
  ASSERT_EQ(frame.size(), QSize(1280, 720));
  // The middle, away from the photo frame.
  EXPECT_GT(NeighbourContrast(frame.copy(320, 200, 640, 320)), 100) << "the camera's one-pixel columns are gone";

  // A new size is asked for at the next connect.
  SetFrame(640, 480, 33);
  Reconnect();
  EXPECT_EQ(window_->StatusText(), QStringLiteral("摄像头: 640x480 YUYV 30帧/秒"));
  EXPECT_EQ(Streamed().pixelFormat, static_cast<uint32_t>(V4L2_PIX_FMT_YUYV));
  EXPECT_EQ(Streamed().width, 640u);

  // A size the camera lacks: the next larger, which the status bar names.
  SetFrame(1024, 576, 33);
  Reconnect();
  EXPECT_EQ(window_->StatusText(), QStringLiteral("摄像头: 1280x720 MJPEG 30帧/秒"));
}

TEST_F(CameraModes, TheModeListOffersTheCamerasSizesAndFillsTheBoxes) {
  window_->RadioButton2->setChecked(true);
  StartPreview();
  QStringList listed;
  for (int i = 0; i < window_->cb_camera_mode->count(); ++i) listed << window_->cb_camera_mode->itemText(i);
  EXPECT_EQ(listed, QStringList({QStringLiteral("1920x1080 MJPEG 30帧/秒"), QStringLiteral("1280x720 MJPEG 30帧/秒"),
                                 QStringLiteral("640x480 YUYV 30帧/秒")}));

  EXPECT_EQ(window_->cb_camera_mode->currentIndex(), 2) << "the mode of the frame size asked for";

  emit window_->cb_camera_mode->activated(1);
  EXPECT_EQ(window_->se1->value(), 1280);
  EXPECT_EQ(window_->se2->value(), 720);
  EXPECT_EQ(window_->e_frame->value(), 33);
  // Taken at the next connect.
  Reconnect();
  EXPECT_EQ(window_->StatusText(), QStringLiteral("摄像头: 1280x720 MJPEG 30帧/秒"));
  EXPECT_EQ(window_->cb_camera_mode->currentIndex(), 1);
  // A size the camera has no mode of selects none.
  window_->se1->setValue(1024);
  window_->se2->setValue(576);
  Reconnect();
  EXPECT_EQ(window_->cb_camera_mode->currentIndex(), -1);
  EXPECT_EQ(window_->cb_camera_mode->placeholderText(), QStringLiteral("3种可选,当前大小不在其中"));
}

}  // namespace
