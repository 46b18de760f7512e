// A real-time recording from the test camera and microphone at 1920 x 1080, 30 frames a second,
// with the photo frame, a 200 x 80 picture watermark and a text watermark, through the real
// window (offscreen). Prints the frames dropped, the audio-video offset at the end of the file
// and the CPU used. Usage: record_bench [seconds] (default 60).
#include "app/button_edit.h"
#include "app/capture_session.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/radio_group.h"
#include "app/settings_file.h"
#include "encoder/ffencoder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>

namespace {

void RunEventsFor(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct StreamFigures {
  double duration = 0;
  long long frames = 0;
};

// Per stream type: its duration and decoded frame count, as ffprobe reads them.
QMap<QString, StreamFigures> ProbeStreams(const QString& file) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_type,duration,nb_read_frames",
                          "-of", "json", file});
  probe.waitForFinished(600'000);
  QMap<QString, StreamFigures> figures;
  const QJsonArray streams = QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["streams"].toArray();
  for (const QJsonValue& value : streams) {
    const QJsonObject stream = value.toObject();
    figures[stream["codec_type"].toString()] = {stream["duration"].toString().toDouble(),
                                                stream["nb_read_frames"].toString().toLongLong()};
  }
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("VEXLO_TEST_DEVICES", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("HOME", QFile::encodeName(home.path()));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(".local/share")));
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;

  // This program carries no libraries to deploy: the engine binds to the installed FFmpeg.
  TFFEncoder loader;
  if (!loader.LoadLibraries("")) {
    std::fprintf(stderr, "%s\n", loader.LastErrorText().c_str());
    return 1;
  }
  SetSettingsFolder(home.path());
  SetMessageBoxHandler([](const MessageBoxRequest& request) {
    std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
  });
  const QString markFile = home.filePath("mark.png");
  QImage mark(200, 80, QImage::Format_BGR888);
  mark.fill(QColor(200, 30, 30));
  mark.save(markFile);

  TF_main window;
  window.se1->setValue(1920);
  window.se2->setValue(1080);
  window.e_frame->setValue(33);
  window.chk1->setChecked(true);
  window.RzButtonEdit1->setText(markFile);
  window.rg1->setItemIndex(8);
  window.chk2->setChecked(true);
  window.RzButtonEdit2->setText(QStringLiteral("Vexlo 视频捕捉"));
  window.show();
  QElapsedTimer wait;
  wait.start();
  while (!window.Label4->text().startsWith(QStringLiteral("已连接:")) && wait.elapsed() < 60'000) RunEventsFor(50);
  if (!window.B_avi_start->isEnabled()) {
    std::fprintf(stderr, "the preview did not start\n");
    return 1;
  }

  window.B_avi_start->click();
  const double cpuStart = CpuSeconds();
  QElapsedTimer recording;
  recording.start();
  RunEventsFor(seconds * 1000);
  const int hookFrames = window.Session().HookState().FrameCount;
  const double elapsed = double(recording.elapsed()) / 1000;
  const double cpu = CpuSeconds() - cpuStart;
  window.b_avi_stop->click();
  const QString file = window.E_avi->text() + ".mp4";
  window.close();

  const double rate = 1000.0 / 33;
  const QMap<QString, StreamFigures> streams = ProbeStreams(file);
  const StreamFigures video = streams.value("video"), audio = streams.value("audio");
  const long long expected = llround(elapsed * rate);
  std::printf("recording: %.1f s at 1920x1080, %.2f frames/s, photo frame + 200x80 picture + text watermark\n", elapsed,
              rate);
  std::printf("frames: expected %lld, through the hook %d, in the file %lld, dropped %lld\n", expected, hookFrames,
              video.frames, std::max(0LL, expected - video.frames));
  std::printf("end of file: video %.3f s, audio %.3f s, offset %.0f ms\n", video.duration, audio.duration,
              (audio.duration - video.duration) * 1000);
  std::printf("cpu: %.1f s over %.1f s, %.0f%% of one core\n", cpu, elapsed, 100 * cpu / elapsed);
  return 0;
}
