// The real window with the test camera and microphone: preview, recordings checked by decoding
// them with the ffmpeg tools, still pictures, and the output-file checks.
#include "tests/session/session_window_fixture.h"

#include "app/preview_image.h"
#include "tests/modal_dialogs.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QToolButton>
#include <QtEndian>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace {

TEST_F(SessionEndToEnd, PreviewStartsByItselfWithThePhotoFrameAndCounts) {
  StartPreview();
  EXPECT_FALSE(window_->btn_open->isEnabled());
  EXPECT_TRUE(window_->btn_close->isEnabled());
  EXPECT_TRUE(window_->B_bmp->isEnabled());
  EXPECT_TRUE(window_->B_avi_start->isEnabled());
  EXPECT_FALSE(window_->b_avi_stop->isEnabled());

  const int firstCount = window_->Session().HookState().FrameCount;
  ASSERT_TRUE(WaitFor([&] { return window_->Session().HookState().FrameCount > firstCount + 10; }, 10'000));
  const QString shown = window_->Label4->text();
  EXPECT_TRUE(shown.contains(QStringLiteral(" 图片个数:"))) << shown.toStdString();
  EXPECT_FALSE(window_->IdleStatusText().isEmpty());
  EXPECT_EQ(window_->StatusText(), window_->IdleStatusText());

  const QImage preview = window_->PreviewPicture();
  ASSERT_EQ(preview.size(), QSize(640, 480));
  // Only the part the window shows is copied into the preview.
  const QRect shownPart = window_->img1->ShownPart();
  const QPoint probe = shownPart.topLeft() + QPoint(4, 4);
  ASSERT_TRUE(shownPart.contains(probe));
  const QImage& builtIn = window_->Session().Pictures().BuiltInPhotoFrame();
  EXPECT_LE(ColourDistance(preview.pixelColor(probe), builtIn.pixelColor(probe)), 6)
      << "the photo frame is not in the preview";
}

TEST_F(SessionEndToEnd, RecordingDecodesWithSoundPhotoFrameAndTextWatermark) {
  SetOrangeTextWatermark(4);  // centre
  StartPreview();

  window_->B_avi_start->click();
  EXPECT_TRUE(window_->b_avi_stop->isEnabled());
  EXPECT_FALSE(window_->B_bmp->isEnabled());
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  RunEventsFor(3'300);
  EXPECT_TRUE(window_->StatusText().startsWith(QStringLiteral("正在录像,已录制:0小时0分3秒")))
      << window_->StatusText().toStdString();
  window_->b_avi_stop->click();
  EXPECT_EQ(window_->StatusText(), QStringLiteral("录像结束,共录制0小时0分3秒"));
  EXPECT_TRUE(window_->B_avi_start->isEnabled());
  RunEventsFor(300);
  EXPECT_EQ(window_->StatusText(), QStringLiteral("录像结束,共录制0小时0分3秒")) << "the preview overwrote it";

  const QString file = RecordingFile();
  EXPECT_EQ(file, home_->path() + "/QoRecord/default.mp4");
  double duration = 0;
  const std::vector<ProbedStream> streams = Probe(file, &duration);
  EXPECT_NEAR(duration, 3.0, 0.6);
  bool video = false, audio = false;
  for (const ProbedStream& stream : streams) {
    video |= stream.type == "video";
    if (stream.type == "audio") {
      audio = true;
      EXPECT_NEAR(stream.duration, 3.0, 0.6);
    }
  }
  EXPECT_TRUE(video && audio);
  EXPECT_EQ(DecodeErrors(file), QString());

  const QImage frame = DecodedFrameAt(file, 1.5, home_->filePath("frame.png"));
  ASSERT_EQ(frame.size(), QSize(640, 480));
  const QImage photoFrame = window_->Session().Pictures().BuiltInPhotoFrame();
  for (QPoint corner : {QPoint(8, 8), QPoint(631, 8), QPoint(8, 471), QPoint(631, 471)}) {
    EXPECT_LE(ColourDistance(frame.pixelColor(corner), photoFrame.pixelColor(corner)), 40)
        << "photo frame missing at " << corner.x() << "," << corner.y();
  }
  const OrangeCount orange = CountOrange(frame, QRect(161, 191, 319, 99));
  EXPECT_GT(orange.inside, 300) << "text watermark missing in the centre";
  EXPECT_LT(orange.outside, orange.inside / 10);
}

TEST_F(SessionEndToEnd, TextWatermarkLandsInTheChosenCornerOfStillsAndRecordings) {
  struct Corner {
    int position;  // of "文字水印位置"
    QRect quarter;
  };
  const Corner corners[] = {{0, QRect(0, 0, 320, 240)}, {8, QRect(320, 240, 320, 240)}};
  SetOrangeTextWatermark(4);
  StartPreview();
  int picture = 1;
  for (const Corner& corner : corners) {
    SCOPED_TRACE(corner.position);
    window_->rg3->setItemIndex(corner.position);
    // A frame whose hook began before the change may still be on its way; the one after the
    // next is drawn with the new position.
    const std::atomic<int32_t>& frameCount = window_->Session().HookState().FrameCount;
    const int32_t seen = frameCount;
    ASSERT_TRUE(WaitFor([&] { return frameCount >= seen + 2; }, 10'000));
    window_->B_bmp->click();
    const QString next = QStringLiteral("%1").arg(picture + 1, 3, 10, QLatin1Char('0'));
    ASSERT_TRUE(WaitFor([&] { return window_->e_index->text() == next; }, 10'000));
    const QImage still(home_->path() + QStringLiteral("/QoImage/%1.jpg").arg(picture, 3, 10, QLatin1Char('0')));
    ++picture;
    ASSERT_FALSE(still.isNull());
    const OrangeCount inStill = CountOrange(still, corner.quarter);
    EXPECT_GT(inStill.inside, 300) << "text watermark missing from the still's corner";
    EXPECT_LT(inStill.outside, inStill.inside / 10);

    window_->B_avi_start->click();
    ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    RunEventsFor(1'200);
    window_->b_avi_stop->click();
    const QImage frame = DecodedFrameAt(RecordingFile(), 0.6, home_->filePath("frame.png"));
    ASSERT_EQ(frame.size(), QSize(640, 480));
    const OrangeCount inRecording = CountOrange(frame, corner.quarter);
    EXPECT_GT(inRecording.inside, 300) << "text watermark missing from the recording's corner";
    EXPECT_LT(inRecording.outside, inRecording.inside / 10);
  }
}

TEST_F(SessionEndToEnd, EveryContainerAndInputChoiceRecordsADecodableFile) {
  struct Case {
    const char* container;
    bool useVfw;
    int soundChoice;
    bool highQuality;
    int width;  // odd widths are raised to the next even one
  };
  const Case cases[] = {
      {"avi", false, 0, false, 640}, {"flv", false, 0, false, 640}, {"swf", false, 0, false, 640},
      {"mp4", true, 4, true, 641},  // Video for Windows capture, no sound, 32-bit hook
  };
  StartPreview();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container);
    window_->cb_file->setCurrentText(c.container);
    (c.useVfw ? window_->RadioButton2 : window_->RadioButton1)->setChecked(true);
    window_->rg->setItemIndex(c.soundChoice);
    window_->CheckBox1->setChecked(c.highQuality);
    window_->se1->setValue(c.width);
    window_->B_avi_start->click();
    ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    EXPECT_EQ(window_->se1->value(), c.width + c.width % 2);
    RunEventsFor(1'500);
    window_->b_avi_stop->click();

    double duration = 0;  // swf files do not record one
    long long videoFrames = 0;
    bool audio = false;
    for (const ProbedStream& stream : Probe(RecordingFile(), &duration)) {
      if (stream.type == "video") videoFrames = stream.frames;
      audio |= stream.type == "audio";
    }
    EXPECT_GT(videoFrames, 20) << "1.5 s at 25 frames a second";
    EXPECT_EQ(audio, c.soundChoice != 4);
    EXPECT_EQ(DecodeErrors(RecordingFile()), QString());
    EXPECT_EQ(DecodedFrameAt(RecordingFile(), 0.5, home_->filePath("frame.png")).width(), c.width + c.width % 2);
  }
}

TEST_F(SessionEndToEnd, TheH264ChoiceRecordsH264WithAacExceptInSwf) {
  struct Case {
    const char* container;
    const char* videoCodec;
    const char* audioCodec;
  };
  const Case cases[] = {
      {"mp4", "h264", "aac"}, {"avi", "h264", "aac"}, {"flv", "h264", "aac"}, {"swf", "flv1", "mp3"},
  };
  StartPreview();
  window_->cb_codec->setCurrentText("H.264");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.container);
    window_->cb_file->setCurrentText(c.container);
    window_->B_avi_start->click();
    ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    RunEventsFor(1'500);
    window_->b_avi_stop->click();

    double duration = 0;
    QString video, audio;
    long long videoFrames = 0;
    for (const ProbedStream& stream : Probe(RecordingFile(), &duration)) {
      (stream.type == "video" ? video : audio) = stream.codec;
      if (stream.type == "video") videoFrames = stream.frames;
    }
    EXPECT_EQ(video, c.videoCodec);
    EXPECT_EQ(audio, c.audioCodec);
    EXPECT_GT(videoFrames, 20) << "1.5 s at 25 frames a second";
    EXPECT_EQ(DecodeErrors(RecordingFile()), QString());
  }
}

TEST_F(SessionEndToEnd, StillPictureEqualsTheFrameThatWasShown) {
  // Shared with the hook, which runs until the window is closed after this test's body.
  struct Still {
    std::mutex mutex;
    QImage frame;
  };
  const auto still = std::make_shared<Still>();
  const QString stillFile = home_->path() + "/QoImage/001.jpg";
  TFFEncoder& encoder = window_->Session().Encoder();
  encoder.OnVideoOutputHook = [original = encoder.OnVideoOutputHook, still, stillFile](TFFEncoder* sender,
                                                                                      PHookInfo info) {
    original(sender, info);
    // The hook saves the still within its call, so the first call after which the file is there
    // took it (the request itself may come in while a call is under way).
    std::lock_guard lock(still->mutex);
    if (still->frame.isNull() && QFileInfo::exists(stillFile)) still->frame = info->Bitmap.copy();
  };
  StartPreview();
  window_->B_bmp->click();
  ASSERT_TRUE(WaitFor([this] { return window_->e_index->text() == "002"; }, 10'000));

  const QImage saved(home_->path() + "/QoImage/001.jpg");
  ASSERT_FALSE(saved.isNull());
  std::lock_guard lock(still->mutex);
  const QImage& stillFrame = still->frame;
  ASSERT_EQ(saved.size(), stillFrame.size());
  long long difference = 0;
  for (int y = 0; y < saved.height(); ++y)
    for (int x = 0; x < saved.width(); ++x) difference += ColourDistance(saved.pixelColor(x, y), stillFrame.pixelColor(x, y));
  EXPECT_LT(double(difference) / (saved.width() * saved.height()), 12.0) << "the still is not the frame shown";
}

// The text's font and colour chosen in the dialogs the user sees, a 32-bit frame ("高画质") with
// no picture blended into it and a bmp still: the still is a 32-bit bitmap holding the text in
// that colour.
TEST_F(SessionEndToEnd, ChosenTextColourIsInA32BitBmpStill) {
  StartPreview();
  window_->N29->trigger();  // "使用像框" off
  window_->chk2->setChecked(true);
  window_->rg3->setItemIndex(4);
  window_->RzButtonEdit2->setText("MMMM");
  OnNextModal([](QWidget* modal) {
    auto* fonts = qobject_cast<QFontDialog*>(modal);
    ASSERT_NE(fonts, nullptr);
    QFont font = fonts->currentFont();
    font.setPixelSize(72);
    font.setBold(true);
    fonts->setCurrentFont(font);
    OnNextModal([](QWidget* next) {
      auto* colours = qobject_cast<QColorDialog*>(next);
      ASSERT_NE(colours, nullptr);
      colours->setCurrentColor(kWatermarkOrange);
      colours->accept();
    });
    fonts->accept();
  });
  window_->RzButtonEdit2->button()->click();
  window_->CheckBox1->setChecked(true);
  window_->cb_bmp->setCurrentText("bmp");
  window_->btn_close->click();
  window_->btn_open->click();
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  const std::atomic<int32_t>& frameCount = window_->Session().HookState().FrameCount;
  ASSERT_TRUE(WaitFor([&] { return frameCount >= 2; }, 10'000));

  window_->B_bmp->click();
  ASSERT_TRUE(WaitFor([this] { return window_->e_index->text() == "002"; }, 10'000));
  const QString file = home_->path() + "/QoImage/001.bmp";
  QFile bitmap(file);
  ASSERT_TRUE(bitmap.open(QIODevice::ReadOnly));
  const QByteArray header = bitmap.read(54);
  ASSERT_EQ(header.size(), 54);
  EXPECT_EQ(header.left(2), "BM");
  EXPECT_EQ(qFromLittleEndian<quint16>(header.constData() + 28), 32) << "bits per pixel";
  const QImage still(file);
  ASSERT_EQ(still.size(), QSize(640, 480));
  const OrangeCount orange = CountOrange(still, QRect(0, 0, 640, 480));
  EXPECT_GT(orange.inside, 300) << "the chosen colour is not in the still";
}

// The test camera sends about 30 pictures a second; 20 ms a frame asks the file for 50, so
// pictures are repeated. "图片个数" counts every frame the file holds.
TEST_F(SessionEndToEnd, PictureCountIsTheFramesOfTheFileWhenTheCameraIsSlower) {
  struct Counts {
    std::mutex mutex;
    std::vector<int32_t> afterEachCall;
  };
  const auto counts = std::make_shared<Counts>();
  const std::atomic<int32_t>& frameCount = window_->Session().HookState().FrameCount;
  TFFEncoder& encoder = window_->Session().Encoder();
  encoder.OnVideoOutputHook = [original = encoder.OnVideoOutputHook, counts, &frameCount](TFFEncoder* sender,
                                                                                         PHookInfo info) {
    original(sender, info);
    std::lock_guard lock(counts->mutex);
    counts->afterEachCall.push_back(frameCount);
  };
  StartPreview();
  window_->e_frame->setValue(20);
  window_->B_avi_start->click();
  ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  {
    // What the recording's hook counted so far shows in its last count anyway.
    std::lock_guard lock(counts->mutex);
    counts->afterEachCall.clear();
  }
  RunEventsFor(2'500);
  window_->b_avi_stop->click();

  // The recording's counts rise until the preview after it starts again from the beginning.
  std::vector<int32_t> recording;
  {
    std::lock_guard lock(counts->mutex);
    for (int32_t count : counts->afterEachCall) {
      if (!recording.empty() && count <= recording.back()) break;
      recording.push_back(count);
    }
  }
  ASSERT_GT(recording.size(), 20u);
  const int32_t calls = static_cast<int32_t>(recording.size()) - 1;
  EXPECT_GT(recording.back() - recording.front(), calls * 13 / 10) << "no picture was repeated";
  long long videoFrames = 0;
  double duration = 0;
  for (const ProbedStream& stream : Probe(RecordingFile(), &duration))
    if (stream.type == "video") videoFrames = stream.frames;
  EXPECT_EQ(videoFrames, recording.back());
}

TEST_F(SessionEndToEnd, ClosingTheWindowWhileRecordingLeavesACompleteFile) {
  StartPreview();
  window_->B_avi_start->click();
  RunEventsFor(1'500);
  window_->close();
  ExpectCompleteRecordingOfAtLeastOneSecond();
}

TEST_F(SessionEndToEnd, AnExistingOutputFileIsReplaced) {
  StartPreview();
  PutOldFileAtRecordingPath("an old recording");

  window_->B_avi_start->click();
  RunEventsFor(1'200);
  window_->b_avi_stop->click();
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  ExpectCompleteRecordingOfAtLeastOneSecond();
}

TEST_F(SessionEndToEnd, AnOutputThatCannotBeRemovedIsReportedAndKept) {
  StartPreview();
  PutOldFileAtRecordingPath("kept");
  UndeletableFile guard(RecordingFile());
  if (!guard.applied()) GTEST_SKIP() << "this file system or user cannot make a file undeletable";

  window_->B_avi_start->click();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.first(), QStringLiteral("输出文件已存在,不能被覆盖\r\n") + RecordingFile());
  EXPECT_TRUE(window_->b_avi_stop->isEnabled()) << "stop is the way back to a preview";
  EXPECT_EQ(QFileInfo(RecordingFile()).size(), 4);
  window_->b_avi_stop->click();
  EXPECT_TRUE(WaitFor([this] { return window_->Session().HookState().FrameCount > 3; }, 10'000)) << "the preview did not resume";
}

// The start fails honestly: no recording flag, no "正在录像" and no recording length after it.
TEST_F(SessionEndToEnd, AFolderThatCannotBeCreatedIsReported) {
  StartPreview();
  const QString folder = UncreatableFolder();
  window_->E_avi->setText(folder + "default");

  window_->B_avi_start->click();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.first(), QStringLiteral("路径不能被创建\r\n") + folder);
  EXPECT_TRUE(window_->b_avi_stop->isEnabled()) << "stop is the way back to a preview";
  EXPECT_FALSE(window_->B_avi_start->isEnabled());
  EXPECT_FALSE(window_->Session().HookState().Recording);
  RunEventsFor(500);
  EXPECT_FALSE(window_->StatusText().contains(QStringLiteral("正在录像"))) << window_->StatusText().toStdString();

  window_->b_avi_stop->click();
  EXPECT_TRUE(window_->B_avi_start->isEnabled());
  EXPECT_FALSE(window_->StatusText().contains(QStringLiteral("录像结束"))) << window_->StatusText().toStdString();
  EXPECT_TRUE(WaitFor([this] { return window_->Session().HookState().FrameCount > 3; }, 10'000)) << "the preview did not resume";
}

}  // namespace
