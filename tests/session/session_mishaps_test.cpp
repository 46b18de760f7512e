// The real window when things go wrong: clicks that arrive while a session is being started or
// stopped, a disk that fills up, a camera or microphone that goes away, still pictures that
// cannot be written and pictures that do not decode. Each ends with one session or none, every
// button telling the truth, and the user told why.
#include "tests/session/scripted_devices_session.h"
#include "tests/session/session_window_fixture.h"

#include "app/recording_journal.h"
#include "app/settings_file.h"

#include "platform/capture_driver.h"
#include "platform/sim/scripted_capture_driver.h"
#include "platform/sim/scripted_wave_in.h"
#include "platform/wave_in.h"
#include "tests/simulated_platform.h"
#include "util/ini_file.h"

#include <QMetaObject>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

namespace {

// Each button in the state of the session's button table.
void ExpectButtons(const TF_main& window, bool open, bool close, bool still, bool start, bool stop) {
  // Each button is checked separately, so a failing test names every button that is out of step,
  // not just the first one.
  EXPECT_EQ(window.btn_open->isEnabled(), open);
  EXPECT_EQ(window.btn_close->isEnabled(), close);
  EXPECT_EQ(window.B_bmp->isEnabled(), still);
  EXPECT_EQ(window.B_avi_start->isEnabled(), start);
  EXPECT_EQ(window.b_avi_stop->isEnabled(), stop);
}

// While previewing, only close, still and start are enabled. While recording, only stop is
// enabled. When idle, only open is enabled.
void ExpectPreviewing(const TF_main& window) { ExpectButtons(window, false, true, true, true, false); }
void ExpectRecording(const TF_main& window) { ExpectButtons(window, false, false, false, false, true); }
void ExpectIdle(const TF_main& window) { ExpectButtons(window, true, false, false, false, false); }

// Clicks queued the way a quick user's clicks wait in the event queue: each runs whenever the
// window's thread next serves events, in the middle of an operation or after it.
void QueueClicks(TF_main& window, std::initializer_list<void (TF_main::*)()> handlers) {
  // Qt::QueuedConnection posts each handler as an event instead of calling it. So nothing runs
  // until the window's thread next serves events, and the handlers then arrive in the order
  // listed.
  for (auto handler : handlers) QMetaObject::invokeMethod(&window, handler, Qt::QueuedConnection);
}

// The session's own frame count goes on rising: a session runs.
bool FramesFlow(TF_main& window) {
  // The count is atomic because it is written elsewhere while this thread polls it.
  const std::atomic<int32_t>& count = window.Session().HookState().FrameCount;
  const int32_t seen = count;
  // The count must grow by more than five within 15 s. For example, if seen is 100, it must reach
  // 106. A stalled count, as after a stopped session, returns false only after the full wait.
  return WaitFor([&] { return count > seen + 5; }, 15'000);
}

using SessionMishaps = SessionEndToEnd;

TEST_F(SessionMishaps, ClicksDuringAStartOrStopNeverStartASecondSession) {
  StartPreview();
  // These clicks are posted before the real start click, so they run only when the start's own
  // handling serves events, during the start or just after it. Two opens, a second start and a
  // close must all leave the single recording alone.
  QueueClicks(*window_, {&TF_main::btn_openClick, &TF_main::btn_openClick, &TF_main::B_avi_startClick,
                         &TF_main::btn_closeClick});
  window_->B_avi_start->click();
  // This gives the queued clicks time to run before the buttons are checked.
  RunEventsFor(300);
  ExpectRecording(*window_);
  EXPECT_TRUE(window_->Session().HookState().Recording);
  EXPECT_TRUE(FramesFlow(*window_));
  EXPECT_TRUE(window_->StatusText().startsWith(QStringLiteral("正在录像"))) << window_->StatusText().toStdString();
  // Recording for 1.2 s more makes the file last beyond the 0.8 s that
  // ExpectCompleteRecordingOfAtLeastOneSecond requires.
  RunEventsFor(1'200);

  QueueClicks(*window_, {&TF_main::btn_openClick, &TF_main::btn_openClick, &TF_main::b_avi_stopClick});
  window_->b_avi_stop->click();
  RunEventsFor(300);
  ExpectPreviewing(*window_);
  EXPECT_FALSE(window_->Session().HookState().Recording);
  EXPECT_TRUE(window_->StatusText().startsWith(QStringLiteral("录像结束,共录制"))) << window_->StatusText().toStdString();
  EXPECT_TRUE(FramesFlow(*window_));
  // messages_ collects every message box through ShowMessageBox, so an empty list means none of
  // the stray clicks raised one.
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  ExpectCompleteRecordingOfAtLeastOneSecond();

  window_->btn_close->click();
  ExpectIdle(*window_);
  EXPECT_FALSE(window_->Session().Encoder().AnyTaskRunning());
}

TEST_F(SessionMishaps, ClosingTheWindowDuringAStopEndsEveryTask) {
  StartPreview();
  window_->B_avi_start->click();
  RunEventsFor(1'500);
  // The close is queued so that it runs while the stop below is being handled, not before it.
  QMetaObject::invokeMethod(window_.get(), &QWidget::close, Qt::QueuedConnection);
  window_->b_avi_stop->click();
  // The window hides only once the close is handled. The 30 s wait leaves room for the stop's own
  // work.
  ASSERT_TRUE(WaitFor([this] { return !window_->isVisible(); }, 30'000));
  EXPECT_FALSE(window_->Session().Encoder().AnyTaskRunning());
  ExpectCompleteRecordingOfAtLeastOneSecond();
}

// Files of this process cannot grow beyond a limit while it lives: writes past it fail as on a
// full disk. Children (the ffmpeg tools) start after it is lifted.
class FileSizeLimit {
 public:
  // SIGXFSZ is ignored first: otherwise a write past RLIMIT_FSIZE kills the process with that
  // signal. With the signal ignored, the write fails with EFBIG, and the recording sees that as a
  // failed write.
  explicit FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The saved pair keeps the hard limit as it was, so the old
    // soft limit can be set again.
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Lifting twice does no harm: after an explicit Lift, the destructor just sets the saved limits
  // once more.
  ~FileSizeLimit() { Lift(); }
  void Lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(SessionMishaps, AFullDiskEndsTheRecordingWithAMessageAndAPlayablePart) {
  StartPreview();
  // The limit is 200 KiB (204800 bytes). Recorded video passes it well within the 60 s wait below.
  FileSizeLimit limit(200 * 1024);
  window_->B_avi_start->click();
  ASSERT_TRUE(WaitFor([this] { return !messages_.isEmpty(); }, 60'000)) << "the full disk was never reported";
  // The limit is lifted before the checks, because the ffmpeg tools that Probe and DecodeErrors
  // start would inherit it.
  limit.Lift();
  // The message opens with the abort text and the recording path and ends with the write error.
  // InUsersWords strips the path, then finds no English in what remains.
  EXPECT_TRUE(messages_.first().startsWith(QStringLiteral("录像意外中止,已录制的部分已保存\r\n") + RecordingFile()))
      << messages_.first().toStdString();
  EXPECT_TRUE(messages_.first().endsWith(QStringLiteral("\r\n录像文件写入失败:文件超过了允许的大小")))
      << messages_.first().toStdString();
  EXPECT_TRUE(InUsersWords(messages_.first(), {RecordingFile()}));
  EXPECT_FALSE(window_->Session().HookState().Recording);
  EXPECT_FALSE(window_->b_avi_stop->isEnabled());
  EXPECT_TRUE(window_->StatusText().startsWith(QStringLiteral("录像结束,共录制"))) << window_->StatusText().toStdString();
  // Close comes back only once the aborted recording has been wrapped up, so it is polled instead
  // of checked once.
  ASSERT_TRUE(WaitFor([this] { return window_->btn_close->isEnabled(); }, 30'000));
  ExpectPreviewing(*window_);
  EXPECT_TRUE(FramesFlow(*window_)) << "the preview did not resume";

  window_->btn_close->click();
  double duration = 0;
  long long videoFrames = 0;
  // -count_frames makes ffprobe decode every frame. More than five video frames means the part
  // written before the failure plays.
  for (const ProbedStream& stream : Probe(RecordingFile(), &duration))
    if (stream.type == "video") videoFrames = stream.frames;
  EXPECT_GT(videoFrames, 5) << "the part recorded before the disk was full does not play";
}

TEST_F(SessionMishaps, AStillThatCannotBeWrittenIsReportedAndLeavesNoFile) {
  StartPreview();
  const QString folder = UncreatableFolder();
  // Both formats meet the same folder under a plain file, which cannot be created. The save must
  // fail, leave no file, and keep the number at 001.
  for (const char* type : {"jpg", "bmp"}) {
    SCOPED_TRACE(type);
    // The list is cleared for each format so that first() is this format's message.
    messages_.clear();
    window_->cb_bmp->setCurrentText(type);
    window_->E_bmp->setText(folder);
    window_->B_bmp->click();
    ASSERT_TRUE(WaitFor([this] { return !messages_.isEmpty(); }, 10'000));
    const QString file = folder + "001." + type;
    EXPECT_EQ(messages_.first(), QStringLiteral("图片保存失败\r\n") + file);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(window_->e_index->text(), QStringLiteral("001"));
  }
  // Somewhere writable, the same number is used.
  window_->E_bmp->setText(home_->filePath("pictures/"));
  // cb_bmp was last set to bmp. So a working save writes 001.bmp and moves the box from 001 to
  // 002.
  window_->B_bmp->click();
  ASSERT_TRUE(WaitFor([this] { return window_->e_index->text() == "002"; }, 10'000));
  EXPECT_GT(QFileInfo(home_->filePath("pictures/001.bmp")).size(), 0);
}

// A picture file whose contents are no picture.
QString DamagedPicture(const QTemporaryDir& home, const QString& name) {
  // The content starts with "BM", the bitmap signature, so the file looks like a bitmap by its
  // first bytes yet does not decode.
  const QString path = home.filePath(name);
  QFile file(path);
  file.open(QIODevice::WriteOnly);
  file.write("BM this is not a picture");
  return path;
}

TEST_F(SessionMishaps, ADamagedWatermarkIsReportedOnceAndTheSessionsRunWithoutIt) {
  const QString damaged = DamagedPicture(*home_, "watermark.bmp");
  window_->RzButtonEdit1->setText(damaged);
  // The watermark is switched off before the preview starts, so starting must not try to decode
  // it.
  window_->chk1->setChecked(false);
  StartPreview();
  EXPECT_TRUE(messages_.isEmpty()) << "a watermark that is switched off was decoded";

  window_->chk1->setChecked(true);
  window_->B_avi_start->click();
  // No wait is used here: the report must have come during the start click itself, and exactly
  // once.
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_.first().startsWith(QStringLiteral("图片文件不能读取\r\n") + damaged + QStringLiteral("\r\n")))
      << messages_.first().toStdString();
  EXPECT_TRUE(InUsersWords(messages_.first(), {damaged}));
  ExpectRecording(*window_);
  EXPECT_TRUE(FramesFlow(*window_));
  RunEventsFor(1'200);
  window_->b_avi_stop->click();
  ExpectPreviewing(*window_);
  EXPECT_TRUE(FramesFlow(*window_));
  // Stopping and resuming the preview must not decode the watermark again and report it a second
  // time.
  EXPECT_EQ(messages_.size(), 1) << "reported again: " << messages_.join(" | ").toStdString();
  ExpectCompleteRecordingOfAtLeastOneSecond();
}

TEST_F(SessionMishaps, ADamagedPhotoFrameIsReportedOnlyWhenSwitchedOnAndTheBuiltInOneIsUsed) {
  const QString damaged = DamagedPicture(*home_, "frame.bmp");
  // Both settings are written to the file before the window reads them. frame_file names the
  // damaged picture, and N29 is stored false.
  WriteIniString(SettingsFilePath(), QStringLiteral("image"), QStringLiteral("frame_file"), damaged);
  WriteIniBool(SettingsFilePath(), QStringLiteral("F_main"), QStringLiteral("N29"), false);
  StartPreview();
  EXPECT_TRUE(messages_.isEmpty()) << "a photo frame that is switched off was decoded";

  // Triggering N29 must produce the one report within the trigger itself, with no wait.
  window_->N29->trigger();
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_.first().startsWith(QStringLiteral("图片文件不能读取\r\n") + damaged + QStringLiteral("\r\n")))
      << messages_.first().toStdString();
  // The damaged file is not kept as the chosen photo frame.
  EXPECT_TRUE(window_->Session().Pictures().ChosenPhotoFrame().isNull());
  window_->B_avi_start->click();
  ExpectRecording(*window_);
  EXPECT_TRUE(FramesFlow(*window_));
  window_->b_avi_stop->click();
  // Recording with the frame switched on adds no second report.
  EXPECT_EQ(messages_.size(), 1) << messages_.join(" | ").toStdString();
}

// Either device can be taken away while the session runs.
class LostDevices : public ScriptedDevicesSession {
 protected:
  // This runs until stopFeeding_ is set. Every 40 ms (25 frames per second) it delivers one
  // 640×480 three-byte-per-pixel frame of value 0x80. While the microphone is present, it also
  // pushes 1764 four-byte samples, which is 40 ms at 44100 Hz.
  void Feed() override {
    const std::vector<uint8_t> frame(640 * 480 * 3, 0x80);
    const std::vector<uint8_t> sound(44100 / 25 * 4, 0);
    uint32_t milliseconds = 0;
    while (!stopFeeding_) {
      // The top 16 rows take a shade of milliseconds/40, wrapping at 256, so consecutive frames
      // differ. For example, at 2000 ms the band is 50.
      uint8_t shade = static_cast<uint8_t>(milliseconds / 40);
      std::vector<uint8_t> picture = frame;
      std::fill(picture.begin(), picture.begin() + 640 * 3 * 16, shade);  // each frame differs
      drivers_.DeliverFrame(picture.data(), static_cast<uint32_t>(picture.size()), milliseconds);
      // Sound stops once microphoneGone_ is set, and is pushed only when a source exists. Frames
      // are still delivered regardless.
      if (!microphoneGone_)
        if (ScriptedWaveInSource* source = microphones_.source()) source->Push(sound);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      milliseconds += 40;
    }
  }

  void UnplugCamera() {
    // The connect-failure count is set a million above the calls so far, so every reconnect
    // attempt keeps failing.
    drivers_.failures.connectFailures = drivers_.connectCalls + 1'000'000;  // it stays away
    drivers_.UnplugDevice();
  }
  void UnplugMicrophone() {
    microphoneGone_ = true;
    // The failing open means the microphone cannot be reopened either, not just that the current
    // source ends. The sound test restores both before its next round.
    microphones_.failures.open = MMSYSERR_ERROR;
    if (ScriptedWaveInSource* source = microphones_.source()) source->Unplug();
  }

  void PlugCameraBackIn() { drivers_.PlugBackIn(); }

  // The darkened picture with the words across it, in the middle of the frame (what the preview
  // shows of it): the camera's grey (128) darkened to about a third, and white writing.
  static bool ShowsTheCard(const QImage& picture) {
    // The check looks at the middle half-width, third-height region. It needs more than 100 pixels
    // brighter than 200 for the words, and over half the region between 21 and 69, around a third
    // of 128 (about 43). At 640×480 the region is 320×160, so more than 25600 dark pixels.
    if (picture.isNull()) return false;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QRect middle(rgb.width() / 4, rgb.height() / 3, rgb.width() / 2, rgb.height() / 3);
    int white = 0, dark = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
      for (int x = middle.left(); x <= middle.right(); ++x) {
        const int grey = qGray(rgb.pixel(x, y));
        white += grey > 200 ? 1 : 0;
        dark += grey > 20 && grey < 70 ? 1 : 0;
      }
    }
    return white > 100 && dark > middle.width() * middle.height() / 2;
  }

  // A preview on the chosen camera path loses its camera: it shows the card and says it waits,
  // takes the camera back when it returns, and "关闭设备" ends a wait.
  void ExpectPreviewWaitsForItsCamera(bool useVfw) {
    // RadioButton2 picks the camera path before StartPreview shows the window and it connects.
    window_->RadioButton2->setChecked(useVfw);
    StartPreview();
    ASSERT_TRUE(FramesFlow(*window_)) << messages_.join(" | ").toStdString();
    UnplugCamera();
    ASSERT_TRUE(WaitFor([this] { return window_->Label4->text().startsWith(kWaiting); }, 10'000))
        << window_->Label4->text().toStdString();
    EXPECT_TRUE(WaitFor([this] { return ShowsTheCard(window_->PreviewPicture()); }, 5'000));
    // The still is drawn from the same frames, so it must show the card as well.
    EXPECT_TRUE(ShowsTheCard(TakeStill())) << "the still taken while the camera is away";
    // Close stays usable during the wait, which the end of this method relies on.
    EXPECT_TRUE(window_->btn_close->isEnabled());

    PlugCameraBackIn();
    ASSERT_TRUE(WaitFor([this] { return window_->Label4->text().contains(QStringLiteral("摄像头已恢复")); }, 10'000))
        << window_->Label4->text().toStdString();
    EXPECT_TRUE(WaitFor([this] { return !ShowsTheCard(window_->PreviewPicture()); }, 5'000));
    EXPECT_TRUE(FramesFlow(*window_));
    ExpectPreviewing(*window_);
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();

    // On the second loss, closing ends the wait and must leave no task running and no message.
    UnplugCamera();
    ASSERT_TRUE(WaitFor([this] { return window_->Label4->text().startsWith(kWaiting); }, 10'000));
    window_->btn_close->click();
    ExpectIdle(*window_);
    EXPECT_FALSE(window_->Session().Encoder().AnyTaskRunning());
    EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  }

  // Both the camera label and the status bar begin with exactly this text during a wait.
  static inline const QString kWaiting = QStringLiteral("摄像头已断开，正在等待重新连接…");

  // Written by the test while the feeder reads it.
  std::atomic<bool> microphoneGone_{false};
};

TEST_F(LostDevices, APreviewThatLosesItsCameraByNameWaitsForIt) { ExpectPreviewWaitsForItsCamera(false); }

TEST_F(LostDevices, APreviewThatLosesItsVfwCameraWaitsForIt) { ExpectPreviewWaitsForItsCamera(true); }

// The camera goes during a recording and comes back: one file, the card where it was away, the
// gap noted in the journal while recording and told after the stop.
TEST_F(LostDevices, ARecordingGoesOnThroughAGapOfItsCamera) {
  StartPreview();
  window_->B_avi_start->click();
  // Recording 1.5 s before the loss makes the frame at 0.8 s come from the camera.
  RunEventsFor(1'500);
  UnplugCamera();
  ASSERT_TRUE(WaitFor([this] { return window_->StatusText().startsWith(kWaiting); }, 10'000))
      << window_->StatusText().toStdString();
  // This 1.5 s, plus the time taken to notice the loss and the return, makes the gap that the stop
  // status expects to last 2 to 4 s.
  RunEventsFor(1'500);
  PlugCameraBackIn();
  ASSERT_TRUE(WaitFor([this] { return window_->StatusText().contains(QStringLiteral("摄像头已恢复")); }, 10'000))
      << window_->StatusText().toStdString();
  // While the recording runs, the journal holds a line for this file noting that the camera is
  // away.
  const QStringList journal = RecordingJournal().Lines();
  EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const QString& line) {
    return line.startsWith(RecordingFile() + QStringLiteral("\tcamera away "));
  })) << journal.join(" | ").toStdString();
  RunEventsFor(1'500);
  window_->b_avi_stop->click();
  ExpectPreviewing(*window_);
  EXPECT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
  const QString status = window_->StatusText();
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^录像结束,共录制.*（其中摄像头断开 1 次，共 [2-4] 秒）,保存为 ")).match(status).hasMatch())
      << status.toStdString();
  // After a normal stop, the journal has no lines left.
  EXPECT_TRUE(RecordingJournal().Lines().isEmpty());

  const QString file = SavedRecordingFile();
  double duration = 0;
  double video = 0, audio = 0;
  // Each stream's duration goes to video or audio by type; any stream that is not video counts as
  // audio.
  for (const ProbedStream& stream : Probe(file, &duration)) (stream.type == "video" ? video : audio) = stream.duration;
  EXPECT_GT(video, 4.0);
  // The microphone kept feeding through the gap, so the audio matches the video's length within
  // 0.1 s.
  EXPECT_NEAR(audio, video, 0.1) << "the sound did not go on through the gap";
  EXPECT_EQ(DecodeErrors(file), QString());
  // The loss came after about 1.5 s and lasted at least 1.5 s. So 0.8 s is before the gap, 2.5 s
  // falls inside it, and 0.3 s before the end is after the return.
  EXPECT_FALSE(ShowsTheCard(DecodedFrameAt(file, 0.8, home_->filePath("before.png"))));
  EXPECT_TRUE(ShowsTheCard(DecodedFrameAt(file, 2.5, home_->filePath("during.png"))));
  EXPECT_FALSE(ShowsTheCard(DecodedFrameAt(file, video - 0.3, home_->filePath("after.png"))));
}

TEST_F(LostDevices, ARecordingThatLosesItsSoundEndsWithAMessageAndAPlayablePart) {
  enum class Lost { Microphone, CameraThenMicrophone };
  StartPreview();
  for (Lost lost : {Lost::Microphone, Lost::CameraThenMicrophone}) {
    SCOPED_TRACE(lost == Lost::Microphone ? "microphone" : "camera, then microphone");
    messages_.clear();
    window_->B_avi_start->click();
    // This is checked at once: the start itself must raise nothing, also in the second round.
    ASSERT_TRUE(messages_.isEmpty()) << messages_.join(" | ").toStdString();
    RunEventsFor(1'500);
    if (lost == Lost::CameraThenMicrophone) {
      UnplugCamera();
      ASSERT_TRUE(WaitFor([this] { return window_->StatusText().startsWith(kWaiting); }, 10'000));
      RunEventsFor(500);
      // A camera gap alone must not end the recording.
      EXPECT_TRUE(messages_.isEmpty()) << "the camera alone ended the recording";
    }
    UnplugMicrophone();
    ASSERT_TRUE(WaitFor([this] { return !messages_.isEmpty(); }, 30'000)) << "the lost device was never reported";
    // Only the camera-then-microphone round reports a gap. It lasts just from the camera loss
    // until the microphone ends the recording, hence 1 or 2 s.
    const QString gaps = lost == Lost::Microphone ? QString() : QStringLiteral("\\r\\n其中摄像头断开 1 次，共 [12] 秒");
    // The file name is escaped, since a path may hold characters with a meaning in patterns.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^录像意外中止,已录制的部分已保存\\r\\n") +
                                   QRegularExpression::escape(SavedRecordingFile()) + gaps +
                                   QStringLiteral("\\r\\n默认录音设备 已断开$"))
                    .match(messages_.first())
                    .hasMatch())
        << messages_.first().toStdString();
    EXPECT_FALSE(window_->Session().HookState().Recording);
    EXPECT_FALSE(window_->b_avi_stop->isEnabled());
    EXPECT_TRUE(window_->StatusText().startsWith(QStringLiteral("录像结束,共录制"))) << window_->StatusText().toStdString();

    double duration = 0;
    long long videoFrames = 0;
    for (const ProbedStream& stream : Probe(SavedRecordingFile(), &duration))
      if (stream.type == "video") videoFrames = stream.frames;
    // 1.5 s at 25 frames per second gives about 37 frames before the loss, well above 10.
    EXPECT_GT(videoFrames, 10);
    EXPECT_EQ(DecodeErrors(SavedRecordingFile()), QString());
    // Without the microphone the preview cannot come back with sound; without sound it can, once
    // the camera is back.
    ExpectIdle(*window_);
    // Both devices are restored and open succeeds again, so the reopen below can work and the next
    // round starts from a working pair.
    PlugCameraBackIn();
    microphoneGone_ = false;
    microphones_.failures.open = MMSYSERR_NOERROR;
    window_->btn_open->click();
    ASSERT_TRUE(FramesFlow(*window_)) << messages_.join(" | ").toStdString();
  }
  window_->btn_close->click();
  // After both rounds and the close, no encoder task may remain.
  EXPECT_FALSE(window_->Session().Encoder().AnyTaskRunning());
}

}  // namespace
