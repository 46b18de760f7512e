// The sound of the real window against the test command's sound server laid out like a desktop
// (headphones "vexlo_speaker" the default output, "vexlo_microphone" hearing 440 Hz at -6 dBFS):
// the level meters of "录像音源", the warnings about a muted, silenced or silent input, and the
// microphone picked in "录音设备". Sources a test needs are loaded into the server and taken away,
// and every default, volume and mute a test changes is put back.

#include "tests/session/session_window_fixture.h"

#include "app/microphone_chooser.h"
#include "app/settings_file.h"
#include "audio/microphone_choice.h"
#include "platform/sound_level_meter.h"
#include "tests/devices/recording_probe.h"
#include "util/ini_file.h"

#include <signal.h>

namespace {

// The output of a fixed pactl command, trimmed.
QString Pactl(const QStringList& arguments) {
  QProcess pactl;
  pactl.start("pactl", arguments);
  pactl.waitForFinished(10'000);
  return QString::fromUtf8(pactl.readAllStandardOutput()).trimmed();
}

class DesktopSoundSession : public SessionEndToEnd {
 protected:
  static void SetUpTestSuite() {
    SessionEndToEnd::SetUpTestSuite();
    // The test camera, and the sound of the server.
    qputenv("VEXLO_TEST_DEVICES", "camera");
  }

  void SetUp() override {
    if (!Pactl({"list", "short", "sinks"}).contains("vexlo_speaker")) {
      GTEST_SKIP() << "no server laid out like a desktop answers; run the tests through scripts/test.sh";
    }
    defaultSource_ = Pactl({"get-default-source"});
    SessionEndToEnd::SetUp();
    window_->E_avi->setText(home_->filePath("QoRecord/sound"));
  }

  void TearDown() override {
    if (window_) SessionEndToEnd::TearDown();
    for (const QString& module : modules_) Pactl({"unload-module", module});
    if (player_.state() != QProcess::NotRunning) {
      player_.kill();
      player_.waitForFinished();
    }
    if (!defaultSource_.isEmpty()) {
      Pactl({"set-default-source", defaultSource_});
      Pactl({"set-source-mute", "vexlo_microphone", "0"});
      Pactl({"set-source-volume", "vexlo_microphone", "100%"});
    }
    ChooseMicrophone({});
  }

  // A source that hears a sine of `hz` at `levelDb` dBFS peak (the server's sine is at -6); the
  // description is one word, as the module's arguments take it.
  void LoadToneSource(const QString& name, const QString& description, int hz, int levelDb) {
    const QString module = Pactl({"load-module", "module-sine-source", "source_name=" + name,
                                  "source_properties=device.description=" + description,
                                  "frequency=" + QString::number(hz)});
    ASSERT_FALSE(module.isEmpty()) << "the server took no sine source";
    modules_ << module;
    Pactl({"set-source-volume", name, QString::number(levelDb + 6) + "dB"});
  }

  // Plays 1000 Hz into an output until the test ends.
  void PlayTone(const QString& sink) {
    const QString tone = home_->filePath("tone.wav");
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-nostdin", "-loglevel", "error", "-f", "lavfi", "-i",
                                           "sine=frequency=1000:duration=60", "-ac", "2", "-y", tone}),
              0);
    player_.start("paplay", {"--device=" + sink, tone});
    ASSERT_TRUE(player_.waitForStarted());
  }

  void Reconnect() {
    window_->btn_close->click();
    window_->btn_open->click();
  }

  // Waits for the meter to have read a level.
  static std::optional<SoundLevel> LevelOf(RecordedPart part) {
    WaitFor([part] { return RecordedSoundMeter(part).Latest().has_value(); }, 10'000);
    RunEventsFor(300);
    return RecordedSoundMeter(part).Latest();
  }

  QLabel* MeterLabel(const char* name) const { return window_->findChild<QLabel*>(QLatin1String(name)); }

  QString defaultSource_;
  QStringList modules_;
  QProcess player_;
};

// A 440 Hz tone at -20 dBFS reads -20 peak and -23 RMS (a sine's RMS is 3 dB below its peak);
// with the microphone and the playback both recorded each has its own meter.
TEST_F(DesktopSoundSession, EachRecordedSourceHasAMeterReadingItsLevel) {
  ASSERT_NO_FATAL_FAILURE(LoadToneSource("vexlo_meter_tone", "MeterTone", 440, -20));
  Pactl({"set-default-source", "vexlo_meter_tone"});
  window_->rg->setItemIndex(1);  // 录麦克风: the preview records the default input
  StartPreview();
  const auto level = LevelOf(RecordedPart::First);
  ASSERT_TRUE(level.has_value());
  EXPECT_NEAR(level->PeakDb, -20.0f, 1.0f);
  EXPECT_NEAR(level->RmsDb, -23.0f, 1.0f);
  EXPECT_EQ(MeterLabel("lbl_meter1")->text(), QStringLiteral("麦克风"));
  EXPECT_TRUE(MeterLabel("lbl_meter1_value")->text().contains(QStringLiteral("RMS -23"))) << MeterLabel("lbl_meter1_value")->text().toStdString();
  EXPECT_TRUE(MeterLabel("lbl_meter2")->isHidden());

  ASSERT_NO_FATAL_FAILURE(PlayTone("vexlo_speaker"));
  window_->rg->setItemIndex(3);  // 录麦克风和当前播放声音
  Reconnect();
  ASSERT_TRUE(WaitFor([] { return RecordedSoundMeter(RecordedPart::Second).IsOpen(); }, 10'000));
  ASSERT_TRUE(WaitFor(
      [] {
        const auto played = RecordedSoundMeter(RecordedPart::Second).Latest();
        return played && played->PeakDb > -40;
      },
      10'000))
      << "the playback's meter never rose";
  // The microphone's meter is read once it has settled: on a loaded machine its first readings
  // after the reconnect can still be on their way.
  std::vector<float> peaks;
  const bool settled = WaitFor(
      [&peaks] {
        const auto heard = RecordedSoundMeter(RecordedPart::First).Latest();
        if (heard && (peaks.empty() || peaks.back() != heard->PeakDb)) peaks.push_back(heard->PeakDb);
        return heard && std::abs(heard->PeakDb + 20.0f) <= 1.0f;
      },
      5'000);
  EXPECT_TRUE(settled) << "the microphone's meter read " << ::testing::PrintToString(peaks);
  RunEventsFor(200);
  EXPECT_EQ(MeterLabel("lbl_meter2")->text(), QStringLiteral("播放声音"));
  EXPECT_FALSE(MeterLabel("lbl_meter2")->isHidden());

  // Nothing is recorded: no meters, and the panel says why.
  window_->rg->setItemIndex(4);
  RunEventsFor(200);
  EXPECT_TRUE(MeterLabel("lbl_meter1")->isHidden());
  EXPECT_EQ(MeterLabel("lbl_meters_why")->text(), QStringLiteral("不录制声音,没有电平可显示"));
}

// A muted input or one at 0 % is named as soon as the recording starts, stays named while it runs,
// and the file it leaves is said to hold no sound.
TEST_F(DesktopSoundSession, AMutedOrSilencedInputIsNamedAtTheStart) {
  struct Case {
    QStringList silence;  // the pactl command that silences the microphone
    QString warning;
  };
  const Case cases[] = {
      {{"set-source-mute", "vexlo_microphone", "1"}, QStringLiteral("录音设备已静音: Microphone")},
      {{"set-source-volume", "vexlo_microphone", "0%"}, QStringLiteral("录音设备音量为0: Microphone")},
  };
  window_->rg->setItemIndex(0);  // 不关心: the input is recorded as it is
  StartPreview();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning.toStdString());
    Pactl({"set-source-mute", "vexlo_microphone", "0"});
    Pactl({"set-source-volume", "vexlo_microphone", "100%"});
    Pactl(c.silence);
    window_->B_avi_start->click();
    EXPECT_TRUE(window_->StatusText().startsWith(c.warning)) << window_->StatusText().toStdString();
    RunEventsFor(3'500);
    EXPECT_TRUE(window_->StatusText().startsWith(c.warning)) << window_->StatusText().toStdString();
    EXPECT_TRUE(window_->StatusText().contains(QStringLiteral("正在录像"))) << window_->StatusText().toStdString();
    window_->b_avi_stop->click();
    EXPECT_TRUE(window_->StatusText().contains(QStringLiteral("(录像中没有声音),保存为 ")))
        << window_->StatusText().toStdString();
    EXPECT_TRUE(QFile::exists(SavedRecordingFile()));
  }
}

// An input that hears nothing is named once the recording has been silent for three seconds, and
// the warning goes when sound arrives.
TEST_F(DesktopSoundSession, ASilentInputIsNamedAfterThreeSecondsUntilSoundArrives) {
  Pactl({"set-default-source", "vexlo_hdmi.monitor"});  // nothing plays on HDMI
  window_->rg->setItemIndex(0);
  StartPreview();
  window_->B_avi_start->click();
  const QString warning = QStringLiteral("没有声音输入: ");
  RunEventsFor(2'000);
  EXPECT_FALSE(window_->StatusText().contains(warning)) << "warned before three seconds";
  ASSERT_TRUE(WaitFor([&] { return window_->StatusText().startsWith(warning); }, 5'000))
      << window_->StatusText().toStdString();
  EXPECT_TRUE(window_->StatusText().contains(QStringLiteral("HDMI"))) << window_->StatusText().toStdString();
  ASSERT_NO_FATAL_FAILURE(PlayTone("vexlo_hdmi"));
  EXPECT_TRUE(WaitFor([&] { return !window_->StatusText().contains(warning); }, 10'000))
      << "the warning stayed after the tone started";
  EXPECT_TRUE(window_->StatusText().contains(QStringLiteral("正在录像"))) << window_->StatusText().toStdString();
  window_->b_avi_stop->click();
  EXPECT_FALSE(window_->StatusText().contains(QStringLiteral("没有声音"))) << window_->StatusText().toStdString();
}

// The microphone picked by name is the one recorded, and the default input is the server's own
// again after the recording; the choice is kept in Vexlo.ini by the source's name.
TEST_F(DesktopSoundSession, ThePickedMicrophoneIsRecordedAndTheDefaultComesBack) {
  ASSERT_NO_FATAL_FAILURE(LoadToneSource("vexlo_headset", "Headset", 1000, -12));
  StartPreview();
  const int headset = window_->cb_microphone->findText(QStringLiteral("Headset"));
  ASSERT_GT(headset, 0);
  EXPECT_EQ(window_->cb_microphone->itemText(0), QStringLiteral("系统默认"));
  EXPECT_EQ(window_->cb_microphone->findText(QStringLiteral("Monitor of HDMI")), -1) << "a monitor is no microphone";
  window_->cb_microphone->setCurrentIndex(headset);
  emit window_->cb_microphone->activated(headset);
  EXPECT_EQ(ReadIniString(SettingsFilePath(), "sound", "microphone", QString()), QStringLiteral("vexlo_headset"));

  window_->rg->setItemIndex(1);  // 录麦克风
  window_->B_avi_start->click();
  RunEventsFor(3'000);
  window_->b_avi_stop->click();
  EXPECT_EQ(Pactl({"get-default-source"}), defaultSource_);
  const auto contents = ProbeRecording(SavedRecordingFile().toStdString());
  ASSERT_TRUE(contents.has_value()) << SavedRecordingFile().toStdString();
  ASSERT_GT(contents->audioSeconds, 1.5);
  EXPECT_GT(ToneAmplitude(*contents, 1000), 0.05);
  EXPECT_LT(ToneAmplitude(*contents, 440), 0.01) << "the default microphone was recorded";
}

// A kept microphone that is not there at the start gives way to the default, and the status says so.
TEST_F(DesktopSoundSession, AKeptMicrophoneThatIsGoneFallsBackToTheDefault) {
  WriteIniString(SettingsFilePath(), "sound", "microphone", "vexlo_unplugged");
  StartPreview();
  EXPECT_EQ(window_->cb_microphone->currentIndex(), 0);
  EXPECT_EQ(ChosenMicrophone(), std::string());
  EXPECT_TRUE(WaitFor([&] { return window_->StatusText().startsWith(QStringLiteral("录音设备 'vexlo_unplugged' 不在了,改用系统默认")); }, 5'000))
      << window_->StatusText().toStdString();
}

}  // namespace
