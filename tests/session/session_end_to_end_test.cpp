// The real window with the test camera and microphone: preview, recordings checked by decoding
// them with the ffmpeg tools, still pictures, and the output-file checks.
#include "tests/session/session_window_fixture.h"

#include "app/preview_image.h"
#include "tests/modal_dialogs.h"
#include "tests/position_labels.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPainter>
#include <QRandomGenerator>
#include <QToolButton>
#include <QtEndian>

#include <atomic>
#include <cstdio>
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
  // The status bar tells the camera's mode: the test camera draws at the frame size and rate asked.
  EXPECT_EQ(window_->StatusText(), QStringLiteral("摄像头: 640x480 BGR24 25帧/秒"));
  // "摄像头分辨率" lists the modes the test camera lists, largest first.
  ASSERT_EQ(window_->cb_camera_mode->count(), 4);
  EXPECT_EQ(window_->cb_camera_mode->itemText(0), QStringLiteral("1920x1080 BGR24 30帧/秒"));
  EXPECT_EQ(window_->cb_camera_mode->itemText(3), QStringLiteral("640x480 BGR24 30帧/秒"));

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
  const QString file = RecordingFile();
  EXPECT_EQ(file, home_->path() + "/QoRecord/default.mp4");
  const QString endText = QStringLiteral("录像结束,共录制0小时0分3秒,保存为 ") + file;
  EXPECT_EQ(window_->StatusText(), endText);
  EXPECT_TRUE(window_->B_avi_start->isEnabled());
  RunEventsFor(300);
  EXPECT_EQ(window_->StatusText(), endText) << "the preview overwrote it";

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

// "左下" and "右上", which once drew at each other's place.
TEST_F(SessionEndToEnd, TextWatermarkLandsInTheNamedCornerOfStillsAndRecordings) {
  struct Corner {
    int position;  // of "文字水印位置"
    QRect quarter;
  };
  const Corner corners[] = {{6, QRect(0, 240, 320, 240)}, {2, QRect(320, 0, 320, 240)}};
  SetOrangeTextWatermark(4);
  StartPreview();
  for (const Corner& corner : corners) {
    SCOPED_TRACE(corner.position);
    window_->rg3->setItemIndex(corner.position);
    const QImage still = TakeStill();
    ASSERT_FALSE(still.isNull());
    const OrangeCount inStill = CountOrange(still, corner.quarter);
    EXPECT_GT(inStill.inside, 300) << "text watermark missing from the still's corner";
    EXPECT_LT(inStill.outside, inStill.inside / 10);

    window_->B_avi_start->click();
    ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    RunEventsFor(1'200);
    window_->b_avi_stop->click();
    const QImage frame = DecodedFrameAt(SavedRecordingFile(), 0.6, home_->filePath("frame.png"));
    ASSERT_EQ(frame.size(), QSize(640, 480));
    const OrangeCount inRecording = CountOrange(frame, corner.quarter);
    EXPECT_GT(inRecording.inside, 300) << "text watermark missing from the recording's corner";
    EXPECT_LT(inRecording.outside, inRecording.inside / 10);
  }
}

// Each of the nine labels of "图片水印位置" and "文字水印位置" puts its watermark in the third of
// the frame it names, in the still of the next frame.
TEST_F(SessionEndToEnd, EachPositionLabelDrawsTheWatermarkInTheCellItNames) {
  QImage mark(90, 60, QImage::Format_RGB32);
  mark.fill(kWatermarkOrange);
  const QString markFile = home_->filePath("mark.png");
  ASSERT_TRUE(mark.save(markFile));
  window_->N29->setChecked(false);  // no photo frame over the corners
  StartPreview();
  for (const bool text : {true, false}) {
    SCOPED_TRACE(text ? "text" : "picture");
    TRadioGroup* group = text ? window_->rg3 : window_->rg1;
    if (text) {
      SetOrangeTextWatermark(4);
      QFont font = window_->RzButtonEdit2->TextFont();
      font.setPixelSize(40);
      window_->RzButtonEdit2->SetTextFont(font);
      window_->RzButtonEdit2->setText("MM");
    } else {
      window_->chk2->setChecked(false);
      window_->RzButtonEdit1->setText(markFile);
      window_->Session().LoadWatermark(markFile);
      window_->chk1->setChecked(true);
    }
    for (int index = 0; index < 9; ++index) {
      const QString label = group->item(index)->text();
      SCOPED_TRACE(label.toStdString());
      group->setItemIndex(index);
      const QImage still = TakeStill();
      ASSERT_EQ(still.size(), QSize(640, 480));
      const QPoint cell = CellNamedBy(label);
      const OrangeCount orange = CountOrange(still, QRect(cell.x() * 640 / 3, cell.y() * 160, 640 / 3, 160));
      EXPECT_GT(orange.inside, 100) << "not in its cell";
      EXPECT_LT(orange.outside, orange.inside / 10) << "outside its cell";
    }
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

// Stills through the window: a number set back over pictures already taken skips them, one that
// is not a number is refused and the last valid one comes back, an empty picture path is refused,
// and a path naming a folder without its final "/" saves into that folder.
TEST_F(SessionEndToEnd, StillsNeverOverwriteAndBadNumbersAndPathsAreRefused) {
  StartPreview();
  const QString folder = home_->path() + "/QoImage/";
  auto takeStill = [this](const QString& expectedNext) {
    window_->B_bmp->click();
    return WaitFor([&] { return window_->e_index->text() == expectedNext; }, 10'000);
  };
  ASSERT_TRUE(takeStill("002"));
  window_->e_index->setText("1");
  emit window_->e_index->textEdited("1");
  ASSERT_TRUE(takeStill("003")) << window_->e_index->text().toStdString();
  EXPECT_TRUE(QFileInfo::exists(folder + "002.jpg"));
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();

  for (const QString& bad : {QStringLiteral("abc"), QStringLiteral("-5")}) {
    messages_.clear();
    window_->e_index->setText(bad);
    emit window_->e_index->textEdited(bad);
    window_->B_bmp->click();
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_.first(), QStringLiteral("图片编号只能是数字\r\n") + bad);
    EXPECT_EQ(window_->e_index->text(), "003");
  }
  RunEventsFor(300);
  EXPECT_FALSE(window_->Session().HookState().SnapshotRequested.load());

  messages_.clear();
  window_->E_bmp->setText("  ");
  window_->B_bmp->click();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_EQ(messages_.first(), QStringLiteral("路径不能被创建\r\n  "));
  EXPECT_FALSE(window_->Session().HookState().SnapshotRequested.load());

  window_->E_bmp->setText(home_->path() + "/QoImage");
  ASSERT_TRUE(takeStill("004"));
  EXPECT_TRUE(QFileInfo::exists(folder + "003.jpg"));
  EXPECT_EQ(QDir(home_->path()).entryList({"QoImage*.jpg"}, QDir::Files), QStringList());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

// "高画质" shows in what is written. An opaque photo frame over the whole picture makes every
// frame the same detailed scene, so the recording and the jpg still can be measured against it:
// both come closer to it and take more bytes.
TEST_F(SessionEndToEnd, HighQualityRaisesTheMeasuredQualityOfRecordingsAndStills) {
  QImage scene(640, 480, QImage::Format_RGB32);
  scene.fill(QColor(30, 40, 60));
  {
    QPainter painter(&scene);
    QRandomGenerator random(29);
    for (int i = 0; i < 400; ++i) {
      painter.setBrush(QColor(random.bounded(250), random.bounded(250), random.bounded(250)));
      painter.drawEllipse(random.bounded(640), random.bounded(480), 6 + random.bounded(60), 6 + random.bounded(60));
    }
  }
  const QString sceneFile = home_->filePath("scene.png");
  ASSERT_TRUE(scene.save(sceneFile));
  StartPreview();
  window_->Session().ChoosePhotoFrame(sceneFile);

  struct Measured {
    double recordingPsnr = 0;
    qint64 recordingBytes = 0;
    double stillPsnr = 0;
    qint64 stillBytes = 0;
  };
  const auto measure = [&](bool high) {
    Measured measured;
    window_->CheckBox1->setChecked(high);
    window_->B_avi_start->click();
    RunEventsFor(2'000);
    window_->b_avi_stop->click();
    const QString file = SavedRecordingFile();
    measured.recordingBytes = QFileInfo(file).size();
    measured.recordingPsnr = Psnr(DecodedFrameAt(file, 1.0, home_->filePath("frame.png")), scene);

    const QString still = window_->E_bmp->text() + window_->e_index->text() + ".jpg";
    measured.stillPsnr = Psnr(TakeStill(), scene);
    measured.stillBytes = QFileInfo(still).size();
    std::printf("[ 高画质 %s ] recording %lld bytes, %.1f dB; still %lld bytes, %.1f dB\n", high ? "on" : "off",
                measured.recordingBytes, measured.recordingPsnr, measured.stillBytes, measured.stillPsnr);
    return measured;
  };
  const Measured normal = measure(false);
  const Measured high = measure(true);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  EXPECT_GT(high.recordingPsnr, normal.recordingPsnr + 1.0);  // the colours' 4:2:0 loss stays in both
  EXPECT_GT(high.recordingBytes, normal.recordingBytes);
  EXPECT_GT(high.stillPsnr, normal.stillPsnr + 1.0);
  EXPECT_GT(high.stillBytes, normal.stillBytes);
}

// A PNG watermark with alpha is blended by it: half see-through orange over a grey photo frame
// comes out half way, its wholly transparent part leaves the grey, and its white is drawn.
TEST_F(SessionEndToEnd, APngWatermarkWithAlphaIsBlendedByIt) {
  QImage grey(640, 480, QImage::Format_RGB32);
  grey.fill(QColor(100, 100, 100));
  const QString greyFile = home_->filePath("grey.png");
  ASSERT_TRUE(grey.save(greyFile));
  QImage mark(120, 60, QImage::Format_ARGB32);
  mark.fill(Qt::transparent);
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 40; ++x) {
      mark.setPixel(x, y, qRgba(255, 128, 0, 128));
      mark.setPixel(x + 40, y, qRgba(255, 255, 255, 255));
    }
  }
  const QString markFile = home_->filePath("mark.png");
  ASSERT_TRUE(mark.save(markFile));
  StartPreview();
  window_->Session().ChoosePhotoFrame(greyFile);
  window_->RzButtonEdit1->setText(markFile);
  window_->Session().LoadWatermark(markFile);
  window_->rg1->setItemIndex(0);
  window_->chk1->setChecked(true);
  window_->cb_bmp->setCurrentText("bmp");
  const QImage still = TakeStill();
  ASSERT_FALSE(still.isNull());
  EXPECT_LE(ColourDistance(still.pixelColor(20, 30), QColor(178, 114, 50)), 6) << "half orange over grey";
  EXPECT_EQ(still.pixelColor(60, 30), QColor(255, 255, 255)) << "opaque white is drawn";
  EXPECT_EQ(still.pixelColor(100, 30), QColor(100, 100, 100)) << "the see-through part";
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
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

// Recording twice to one path (and once more where an old file stands) keeps every file: each
// new recording goes to the next free name, and the status names it.
TEST_F(SessionEndToEnd, ARecordingNeverReplacesAnExistingFile) {
  StartPreview();
  PutOldFileAtRecordingPath("an old recording");
  const QString typed = RecordingFile();
  const QString stem = home_->path() + "/QoRecord/default";

  for (const QString& expected : {stem + " (2).mp4", stem + " (3).mp4"}) {
    window_->B_avi_start->click();
    RunEventsFor(1'200);
    window_->b_avi_stop->click();
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    EXPECT_TRUE(window_->StatusText().endsWith(QStringLiteral(",保存为 ") + expected))
        << window_->StatusText().toStdString();
    double duration = 0;
    Probe(expected, &duration);
    EXPECT_GT(duration, 0.8) << expected.toStdString();
    EXPECT_EQ(DecodeErrors(expected), QString());
  }
  QFile old(typed);
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "an old recording");
}

// A path that cannot take a recording is refused with its reason before the preview is touched:
// the preview runs on, with the buttons of a preview, and nothing records.
TEST_F(SessionEndToEnd, ARefusedRecordingPathKeepsTheLivePreview) {
  StartPreview();
  const QString uncreatable = UncreatableFolder();
  const QString longName = home_->path() + "/" + QString(300, QLatin1Char('n'));
  const struct {
    QString path;
    QString message;
  } cases[] = {
      {uncreatable + "default", QStringLiteral("路径不能被创建\r\n") + uncreatable},
      {home_->path() + "/QoRecord/", QStringLiteral("请在录像路径后面写上文件名")},
      {home_->path() + "\\QoRecord\\", QStringLiteral("请在录像路径后面写上文件名")},
      {"", QStringLiteral("路径不能被创建\r\n")},
      {longName, QStringLiteral("录像文件名太长,请改短一些\r\n") + longName + ".mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    messages_.clear();
    window_->E_avi->setText(c.path);
    window_->B_avi_start->click();
    ASSERT_EQ(messages_.size(), 1);
    EXPECT_EQ(messages_.first(), c.message);
    EXPECT_TRUE(window_->B_avi_start->isEnabled());
    EXPECT_TRUE(window_->B_bmp->isEnabled());
    EXPECT_TRUE(window_->btn_close->isEnabled());
    EXPECT_FALSE(window_->b_avi_stop->isEnabled());
    EXPECT_FALSE(window_->Session().HookState().Recording);
    const int count = window_->Session().HookState().FrameCount;
    EXPECT_TRUE(WaitFor([&] { return window_->Session().HookState().FrameCount > count + 3; }, 10'000))
        << "the preview is not live";
    EXPECT_FALSE(window_->StatusText().contains(QStringLiteral("正在录像"))) << window_->StatusText().toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(home_->path() + "/QoRecord/.mp4"));
}

// A recording whose output cannot be opened (a folder that takes no new file) ends in its message
// and a live preview again.
TEST_F(SessionEndToEnd, ARecordingThatCannotStartReturnsToALivePreview) {
  StartPreview();
  const QString folder = home_->path() + "/locked/";
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  ImmutableEntry locked(folder);
  if (QFile(folder + "probe").open(QIODevice::WriteOnly)) GTEST_SKIP() << "this user can write into a locked folder";
  window_->E_avi->setText(folder + "default");
  window_->B_avi_start->click();
  EXPECT_EQ(messages_.size(), 1) << messages_.join(" | ").toStdString();
  EXPECT_TRUE(window_->B_avi_start->isEnabled());
  EXPECT_FALSE(window_->b_avi_stop->isEnabled());
  const int count = window_->Session().HookState().FrameCount;
  EXPECT_TRUE(WaitFor([&] { return window_->Session().HookState().FrameCount > count + 3; }, 10'000))
      << "the preview is not live";
  EXPECT_FALSE(window_->StatusText().contains(QStringLiteral("录像结束"))) << window_->StatusText().toStdString();
}

}  // namespace
