// The program ended from outside while it records: SIGTERM, SIGHUP and SIGINT finish the
// recording and save the settings as closing the window does; kill -9 leaves a file that plays
// for most of its length, which the next start repairs into a complete one. The program runs
// in a child process with the test devices; files are checked with the ffmpeg tools.
#include "tests/decode_errors.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

constexpr double kFrameRate = 25;  // the window's default delay of 40 ms

struct Container {
  const char* extension;
  int index;  // in the window's container list
};


// Facts of a file as the ffmpeg tools read it.
struct Probed {
  double formatSeconds = 0;   // what the file says (0: nothing)
  double decodedSeconds = 0;  // the pictures that decode, at the recording's rate
  bool hasSound = false;
  double soundSeconds = 0;  // the sound that decodes
};

QByteArray ProbeOutput(const QStringList& arguments) {
  QProcess probe;
  probe.start("ffprobe", QStringList{"-v", "quiet", "-of", "default=noprint_wrappers=1:nokey=1"} + arguments);
  probe.waitForFinished(120'000);
  return probe.readAllStandardOutput();
}

Probed ProbeFile(const QString& file) {
  Probed probed;
  probed.formatSeconds = ProbeOutput({"-show_entries", "format=duration", file}).trimmed().toDouble();
  probed.decodedSeconds = ProbeOutput({"-select_streams", "v:0", "-count_frames", "-show_entries",
                                       "stream=nb_read_frames", file})
                              .trimmed()
                              .toDouble() /
                          kFrameRate;
  probed.hasSound = ProbeOutput({"-show_entries", "stream=codec_type", file}).contains("audio");
  const double sampleRate =
      ProbeOutput({"-select_streams", "a:0", "-show_entries", "stream=sample_rate", file}).trimmed().toDouble();
  const QList<QByteArray> soundFrames =
      ProbeOutput({"-select_streams", "a:0", "-show_entries", "frame=nb_samples", file}).split('\n');
  for (const QByteArray& samples : soundFrames) {
    if (sampleRate > 0) probed.soundSeconds += samples.trimmed().toDouble() / sampleRate;
  }
  return probed;
}

// The four-letter types of an mp4 file's top-level boxes.
QStringList TopLevelBoxes(const QString& path) {
  QFile file(path);
  QStringList boxes;
  if (!file.open(QIODevice::ReadOnly)) return boxes;
  while (!file.atEnd()) {
    const QByteArray header = file.read(8);
    if (header.size() < 8) break;
    quint64 size = (quint64(uchar(header[0])) << 24) | (uchar(header[1]) << 16) | (uchar(header[2]) << 8) |
                   uchar(header[3]);
    qint64 headerSize = 8;
    if (size == 1) {
      const QByteArray large = file.read(8);
      size = 0;
      for (char byte : large) size = (size << 8) | uchar(byte);
      headerSize = 16;
    }
    boxes << QString::fromLatin1(header.mid(4, 4));
    if (size == 0 || size < quint64(headerSize)) break;
    file.seek(file.pos() + qint64(size) - headerSize);
  }
  return boxes;
}

class ProgramEndedFromOutside : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    QDir().mkpath(SettingsFolder());
  }
  void TearDown() override {
    for (QProcess* process : {&child_, &portal_, &bus_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->kill();
      process->waitForFinished(10'000);
    }
  }

  // A desktop's idle-inhibit portal on a private session bus; the entry that gives the child
  // that bus, or empty when there is none.
  QString StartIdleInhibitPortal() {
    bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus_.waitForReadyRead(30'000)) return QString();
    const QString address = QString::fromUtf8(bus_.readLine()).trimmed();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    portal_.setProcessEnvironment(environment);
    portal_.start(FAKE_DESKTOP, {"portal"});
    if (!portal_.waitForReadyRead(30'000) || portal_.readLine().trimmed() != "ready") return QString();
    return "DBUS_SESSION_BUS_ADDRESS=" + address;
  }

  // The display was kept awake while the child recorded, and every inhibition was released.
  void ExpectEveryInhibitionReleased() {
    portal_.waitForReadyRead(1'000);
    const QString calls = QString::fromUtf8(portal_.readAll());
    QStringList open;
    for (const QString& call : calls.split('\n', Qt::SkipEmptyParts)) {
      if (call.startsWith("Portal.Inhibit")) open << call.section("-> ", 1);
      if (call.startsWith("Portal.Close")) open.removeOne(call.section(' ', 1));
    }
    EXPECT_TRUE(calls.contains("Portal.Inhibit")) << "the display was never kept awake";
    EXPECT_TRUE(open.isEmpty()) << "left inhibited: " << open.join(' ').toStdString() << "\n"
                                << calls.toStdString();
  }

  QString SettingsFolder() const { return home_.filePath("settings"); }
  QString Recording(const Container& container) const {
    return home_.filePath("QoRecord/clip.") + container.extension;
  }
  QString TypedPictureFolder() const { return home_.filePath("typed by the user/"); }

  // The window's recording path and container, as a user left them at the last close.
  void ChooseRecording(const Container& container) {
    QSettings ini(SettingsFolder() + "/Vexlo.ini", QSettings::IniFormat);
    ini.setValue("F_main/E_avi", home_.filePath("QoRecord/clip"));
    ini.setValue("F_main/cb_file", container.index);
  }

  void StartChild(const char* mode, const QStringList& extraEnvironment = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("VEXLO_TEST_DEVICES", "1");
    // The sound-source steps keep away from the shared test server.
    environment.insert("PULSE_SERVER", "unix:/nonexistent/vexlo-no-server");
    for (const QString& entry : extraEnvironment)
      environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
    environment.insert("HOME", home_.path());
    environment.insert("XDG_CONFIG_HOME", home_.filePath(".config"));
    environment.insert("XDG_DATA_HOME", home_.filePath(".local/share"));
    child_.setProcessEnvironment(environment);
    child_.setProcessChannelMode(QProcess::SeparateChannels);
    child_.start(EXIT_CHILD, {SettingsFolder(), mode});
    ASSERT_TRUE(child_.waitForStarted(10'000));
  }

  // Waits for a line of the child's output that starts with `prefix`; the line, or empty.
  QString WaitForLine(const QString& prefix, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
      while (child_.canReadLine()) {
        const QString line = QString::fromUtf8(child_.readLine()).trimmed();
        seen_ << line;
        if (line.startsWith(prefix)) return line;
      }
      if (child_.state() == QProcess::NotRunning) return QString();
      child_.waitForReadyRead(100);
    }
    return QString();
  }

  void StartRecordingChild(const Container& container, const QStringList& extraEnvironment = {}) {
    ChooseRecording(container);
    StartChild("record", extraEnvironment);
    ASSERT_FALSE(WaitForLine("recording", 60'000).isEmpty())
        << "the child never recorded: " << seen_.join(" | ").toStdString()
        << child_.readAllStandardError().toStdString();
  }

  void Signal(int signalNumber) { ::kill(static_cast<pid_t>(child_.processId()), signalNumber); }

  QString JournalPath() const { return SettingsFolder() + "/Vexlo.recordings"; }

  // What closing the window leaves after about three seconds of an mp4 recording: an ordinary
  // file that decodes whole, no journal entry, and the settings the user typed.
  void ExpectFinishedRecordingOfThreeSecondsAndSavedSettings(const QString& file) {
    const Probed probed = ProbeFile(file);
    EXPECT_GE(probed.decodedSeconds, 2.5);
    EXPECT_NEAR(probed.formatSeconds, probed.decodedSeconds, 0.5);
    EXPECT_EQ(DecodeErrors(file), QString());
    const QStringList boxes = TopLevelBoxes(file);
    EXPECT_FALSE(boxes.contains("moof")) << "not finished: " << boxes.join(" ").toStdString();
    EXPECT_FALSE(QFile::exists(JournalPath()));
    QSettings ini(SettingsFolder() + "/Vexlo.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("F_main/E_bmp").toString(), TypedPictureFolder()) << "the settings were not saved";
  }

  QTemporaryDir home_;
  QProcess child_;
  QProcess bus_, portal_;
  QStringList seen_;
};

// --- kill -9 in the middle of a recording, then the next start ---------------------------------

struct KillCase {
  Container container;
  int killAfterMs;  // of recording
};

void PrintTo(const KillCase& kill, std::ostream* out) { *out << kill.container.extension << " at " << kill.killAfterMs; }

class HardKill : public ProgramEndedFromOutside, public ::testing::WithParamInterface<KillCase> {};

// The repaired file decodes without a complaint, with picture and sound of one length.
TEST_P(HardKill, LeavesAFileThatPlaysAndTheNextStartRepairsIt) {
  const Container container = GetParam().container;
  const double killSeconds = GetParam().killAfterMs / 1000.0;
  StartRecordingChild(container);
  QThread::msleep(GetParam().killAfterMs);
  Signal(SIGKILL);
  ASSERT_TRUE(child_.waitForFinished(10'000));
  const QString file = Recording(container);
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_TRUE(QString::fromUtf8([&] {
                QFile journal(JournalPath());
                journal.open(QIODevice::ReadOnly);
                return journal.readAll();
              }()).contains(file))
      << "the journal does not name the recording";

  const Probed killed = ProbeFile(file);
  std::printf("[ %s after kill -9 at %.1f s ] decodes %.2f s, says %.2f s, sound %d\n", container.extension,
              killSeconds, killed.decodedSeconds, killed.formatSeconds, killed.hasSound);
  // Everything up to about two seconds before the kill is there.
  EXPECT_GE(killed.decodedSeconds, killSeconds - 2.5);
  EXPECT_TRUE(killed.hasSound);

  seen_.clear();
  StartChild("preview");
  const QString status = WaitForLine("status: 已修复上次未正常结束的录像", 120'000);
  EXPECT_TRUE(status.contains(file)) << seen_.join(" | ").toStdString();
  Signal(SIGTERM);
  ASSERT_TRUE(child_.waitForFinished(30'000));

  const Probed repaired = ProbeFile(file);
  std::printf("[ %s repaired ] decodes %.2f s of pictures and %.2f s of sound, says %.2f s\n", container.extension,
              repaired.decodedSeconds, repaired.soundSeconds, repaired.formatSeconds);
  EXPECT_EQ(DecodeErrors(file).toStdString(), "");
  EXPECT_NEAR(repaired.soundSeconds, repaired.decodedSeconds, 0.1) << "picture and sound of unequal length";
  EXPECT_GE(repaired.decodedSeconds, killed.decodedSeconds - 0.1) << "the repair lost pictures";
  // swf states no duration of its own.
  if (QString(container.extension) != "swf") {
    EXPECT_NEAR(repaired.formatSeconds, repaired.decodedSeconds, 0.5) << "the duration is not right";
  }
  EXPECT_TRUE(repaired.hasSound);
  if (QString(container.extension) == "mp4") {
    const QStringList boxes = TopLevelBoxes(file);
    EXPECT_FALSE(boxes.contains("moof")) << "still fragmented: " << boxes.join(" ").toStdString();
    EXPECT_TRUE(boxes.contains("moov")) << boxes.join(" ").toStdString();
  }
  EXPECT_FALSE(QFile::exists(JournalPath())) << "the journal still names a recording";
  EXPECT_FALSE(QFile::exists(file + ".vexlo-rewrite"));
}

// avi is killed at more moments: its sound once came back with repeated timestamps.
INSTANTIATE_TEST_SUITE_P(Containers, HardKill,
                         ::testing::Values(KillCase{{"mp4", 0}, 5'500}, KillCase{{"avi", 1}, 5'500},
                                           KillCase{{"avi", 1}, 2'300}, KillCase{{"avi", 1}, 3'900},
                                           KillCase{{"flv", 2}, 5'500}, KillCase{{"swf", 3}, 5'500}),
                         [](const auto& info) {
                           return std::string(info.param.container.extension) + "_at_" +
                                  std::to_string(info.param.killAfterMs) + "ms";
                         });

// --- an orderly end by signal -------------------------------------------------------------------

class OrderlySignal : public ProgramEndedFromOutside, public ::testing::WithParamInterface<int> {};

TEST_P(OrderlySignal, FinishesTheRecordingAndSavesTheSettingsWithinSeconds) {
  const Container mp4{"mp4", 0};
  const QString desktopBus = StartIdleInhibitPortal();
  ASSERT_FALSE(desktopBus.isEmpty());
  StartRecordingChild(mp4, {desktopBus});
  QThread::msleep(3'000);
  QElapsedTimer ending;
  ending.start();
  Signal(GetParam());
  ASSERT_TRUE(child_.waitForFinished(30'000));
  std::printf("[ signal %d ] the program ended after %lld ms\n", GetParam(), ending.elapsed());
  EXPECT_LT(ending.elapsed(), 10'000);
  EXPECT_EQ(child_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child_.exitCode(), 0) << child_.readAllStandardError().toStdString();

  ExpectFinishedRecordingOfThreeSecondsAndSavedSettings(Recording(mp4));
  ExpectEveryInhibitionReleased();
}

// The program on a real (virtual) X display that goes away while it records.
TEST_F(ProgramEndedFromOutside, ALostDisplayFinishesTheRecordingAndSavesTheSettings) {
  QProcess display;
  display.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
  if (!display.waitForStarted(10'000)) GTEST_SKIP() << "no Xvfb";
  ASSERT_TRUE(display.waitForReadyRead(20'000));
  const QString number = QString::fromLatin1(display.readLine()).trimmed();
  ASSERT_FALSE(number.isEmpty());
  const Container mp4{"mp4", 0};
  const QString desktopBus = StartIdleInhibitPortal();
  ASSERT_FALSE(desktopBus.isEmpty());
  StartRecordingChild(mp4, {"QT_QPA_PLATFORM=xcb", "DISPLAY=:" + number, desktopBus});
  QThread::msleep(3'000);
  display.terminate();
  ASSERT_TRUE(display.waitForFinished(10'000));
  ASSERT_TRUE(child_.waitForFinished(30'000));
  std::printf("[ lost display ] exit status %d, code %d\n", int(child_.exitStatus()), child_.exitCode());

  ExpectFinishedRecordingOfThreeSecondsAndSavedSettings(Recording(mp4));
  ExpectEveryInhibitionReleased();
}

// The program on Qt's Wayland platform under a headless compositor: the compositor places the
// window, which fills the work area maximised; it records, ends orderly, and starts again.
TEST_F(ProgramEndedFromOutside, OnWaylandItRecordsEndsAndStartsAgain) {
  QTemporaryDir runtime;  // a private runtime folder (mode 0700), as the compositor wants
  ASSERT_TRUE(runtime.isValid());
  QProcess compositor;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  compositor.setProcessEnvironment(environment);
  compositor.start("weston", {"--backend=headless-backend.so", "--use-pixman", "--width=1280", "--height=720",
                              "--socket=vexlo-test", "--idle-time=0", "--no-config"});
  if (!compositor.waitForStarted(10'000)) GTEST_SKIP() << "no weston";
  for (int i = 0; i < 100 && !QFile::exists(runtime.filePath("vexlo-test")); ++i) QThread::msleep(50);
  ASSERT_TRUE(QFile::exists(runtime.filePath("vexlo-test"))) << compositor.readAllStandardError().toStdString();
  const QStringList wayland{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=vexlo-test", "XDG_RUNTIME_DIR=" + runtime.path()};

  const Container mp4{"mp4", 0};
  ChooseRecording(mp4);
  StartChild("record", wayland);
  EXPECT_EQ(WaitForLine("connected", 60'000), "connected in a maximised window");
  ASSERT_FALSE(WaitForLine("recording", 10'000).isEmpty())
      << seen_.join(" | ").toStdString() << child_.readAllStandardError().toStdString();
  QThread::msleep(3'000);
  Signal(SIGTERM);
  ASSERT_TRUE(child_.waitForFinished(30'000));
  EXPECT_EQ(child_.exitCode(), 0) << child_.readAllStandardError().toStdString();
  ExpectFinishedRecordingOfThreeSecondsAndSavedSettings(Recording(mp4));

  seen_.clear();
  StartChild("preview", wayland);
  EXPECT_EQ(WaitForLine("connected", 60'000), "connected in a maximised window") << seen_.join(" | ").toStdString();
  Signal(SIGTERM);
  EXPECT_TRUE(child_.waitForFinished(30'000));
  compositor.terminate();
  compositor.waitForFinished(10'000);
}

INSTANTIATE_TEST_SUITE_P(Signals, OrderlySignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM  ? "SIGTERM"
                                              : info.param == SIGHUP ? "SIGHUP"
                                                                     : "SIGINT");
                         });

TEST_F(ProgramEndedFromOutside, ASecondSignalEndsTheProgramAtOnce) {
  StartRecordingChild({"mp4", 0});
  QThread::msleep(1'000);
  Signal(SIGTERM);
  QThread::msleep(50);
  Signal(SIGTERM);
  ASSERT_TRUE(child_.waitForFinished(5'000));
  EXPECT_EQ(child_.exitStatus(), QProcess::CrashExit);
}

}  // namespace
