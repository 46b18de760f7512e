// Recordings that hold less than they should: a camera that stops giving pictures when the
// recording starts, with sound, with silence or without any sound input. The message after the
// stop says what the file lacks; a file with neither picture nor sound is removed and named.

#include "tests/session/scripted_devices_session.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

// The test says whether pictures come and what the microphone hears.
class EmptyRecording : public ScriptedDevicesSession {
 protected:
  void Feed() override {
    const std::vector<uint8_t> frame(640 * 480 * 3, 0x80);
    constexpr int kFramesPer40Ms = 44100 / 25;
    std::vector<uint8_t> sound(kFramesPer40Ms * 4);
    uint32_t milliseconds = 0;
    long sample = 0;
    while (!stopFeeding_) {
      if (pictures_) drivers_.DeliverFrame(frame.data(), static_cast<uint32_t>(frame.size()), milliseconds);
      // 440 Hz at -20 dBFS, or silence.
      const double amplitude = tone_ ? 3277 : 0;
      for (int i = 0; i < kFramesPer40Ms; ++i, ++sample) {
        const auto value = static_cast<uint16_t>(static_cast<int16_t>(
            std::lround(amplitude * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(sample) / 44100))));
        for (int channel = 0; channel < 2; ++channel) {
          sound[static_cast<size_t>(4 * i + 2 * channel)] = static_cast<uint8_t>(value & 0xff);
          sound[static_cast<size_t>(4 * i + 2 * channel + 1)] = static_cast<uint8_t>(value >> 8);
        }
      }
      if (ScriptedWaveInSource* source = microphones_.source()) source->Push(sound);
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
      milliseconds += 40;
    }
  }

  std::atomic<bool> pictures_{true};
  std::atomic<bool> tone_{true};
};

TEST_F(EmptyRecording, TheStopSaysWhatTheFileLacksAndRemovesOneWithNothing) {
  struct Case {
    const char* name;
    int soundChoice;
    bool tone;
    QString lacks;  // the words after the length
    bool kept;
  };
  const Case cases[] = {
      {"sound without pictures", 0, true, QStringLiteral("(录像文件中没有图像)"), true},
      {"silence without pictures", 0, false, QStringLiteral("(录像文件中没有图像,录像中没有声音)"), false},
      {"no sound input and no pictures", 4, true, QStringLiteral("(录像文件中没有图像)"), false},
  };
  StartPreview();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window_->rg->setItemIndex(c.soundChoice);
    tone_ = c.tone;
    // The choice of sound takes effect at the next connect, which still has pictures.
    window_->btn_close->click();
    pictures_ = true;
    window_->btn_open->click();
    ASSERT_TRUE(WaitFor([this] { return window_->Label4->text().startsWith(QStringLiteral("已连接:")); }, 15'000));
    pictures_ = false;
    window_->B_avi_start->click();
    ASSERT_TRUE(window_->b_avi_stop->isEnabled()) << messages_.join(" | ").toStdString();
    const QString file = RecordingFile().replace(QStringLiteral(".mp4"), QString());
    RunEventsFor(2'000);
    window_->b_avi_stop->click();
    const QString status = window_->StatusText();
    ASSERT_TRUE(status.startsWith(QStringLiteral("录像结束,共录制"))) << status.toStdString();
    const QString marker = c.lacks + (c.kept ? QStringLiteral(",保存为 ") : QStringLiteral(",文件已删除: "));
    ASSERT_TRUE(status.contains(marker)) << status.toStdString();
    const QString named = status.mid(status.indexOf(marker) + marker.size());
    EXPECT_TRUE(named.startsWith(file)) << named.toStdString();
    EXPECT_EQ(QFile::exists(named), c.kept) << named.toStdString();
    if (c.kept) {
      double duration = 0;
      long long videoFrames = 0, audioFrames = 0;
      for (const ProbedStream& stream : Probe(named, &duration)) {
        (stream.type == "video" ? videoFrames : audioFrames) += stream.frames;
      }
      EXPECT_EQ(videoFrames, 0);
      EXPECT_GT(audioFrames, 20);
    }
  }
}

// A recording with pictures and a microphone that hears nothing keeps its file and says so.
TEST_F(EmptyRecording, ASilentSoundTrackIsToldAndTheFileKept) {
  tone_ = false;
  StartPreview();
  window_->B_avi_start->click();
  RunEventsFor(1'500);
  window_->b_avi_stop->click();
  EXPECT_TRUE(window_->StatusText().contains(QStringLiteral("(录像中没有声音),保存为 "))) << window_->StatusText().toStdString();
  EXPECT_TRUE(QFile::exists(SavedRecordingFile()));
}

}  // namespace
