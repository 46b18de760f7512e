// A real-time recording from the test camera and microphone at 1920 x 1080, 30 frames a second,
// with the photo frame, a 200 x 80 picture watermark and a text watermark, through the real
// window (offscreen). Prints the camera's mode as the status bar tells it; the camera pictures
// expected, those the hook saw and those it never saw (dropped on the way, counted as dropped
// like frames missing from the file); the audio-video offset at the end of the file beside the
// ffmpeg tool's own; and the CPU used, beside the CPU of the ffmpeg tool doing the same job in
// the same run (a BGR picture of the camera's size scaled to the output size, in the format
// ffmpeg picks for its filters, the same pictures overlaid and text drawn, mpeg4 -qscale 6 and
// aac in mp4, in real time) with the ratio of the two. The program is measured once its session
// runs steadily, and the bench waits in an event loop as the program does. Then the same for a
// 640 x 480 recording, the CPU of the preview alone (no recording) at both sizes, and a 1920 x
// 1080 recording from the modelled webcam, which gives that size as MJPEG at 30 pictures a second
// (the ffmpeg tool reading the same MJPEG stream at that rate). The machine's load average is
// printed with each figure. The webcam's recording is made a second time in H.264, chosen in
// "视频编码", beside the ffmpeg tool given the session's own H.264 option text: the webcam's
// pictures are the tool's too, so its file sizes compare (the test camera draws a pattern of its
// own, which the tool's test source only stands in for). Usage: record_bench [seconds] (default
// 60) for each run.
#include "app/button_edit.h"
#include "app/capture_session.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/option_texts.h"
#include "app/radio_group.h"
#include "bench/cpu_time.h"
#include "bench/window_bench_home.h"
#include "encoder/ffencoder.h"
#include "platform/platform_services.h"
#include "platform/sim/fake_v4l2_cameras.h"
#include "platform/sim/simulated_platform.h"
#include "util/pictures.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <linux/videodev2.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace {

// Waits in an event loop, as the program does between frames: polling would add CPU of the
// bench's own to the program's figure.
void RunEventsFor(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

// The machine's load over the last minute, as uptime shows it: the figures of a busy machine
// are not those of a quiet one.
QString LoadAverage() {
  QFile file("/proc/loadavg");
  if (!file.open(QIODevice::ReadOnly)) return "?";
  return QString::fromLatin1(file.readAll()).section(' ', 0, 0);
}

double Percent(double cpu, double seconds) { return 100 * cpu / seconds; }

struct StreamFigures {
  double duration = 0;
  long long frames = 0;
  QSize size;
};

// Per stream type: its duration and decoded frame count, as ffprobe reads them.
QMap<QString, StreamFigures> ProbeStreams(const QString& file) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_type,duration,nb_read_frames,width,height",
                          "-of", "json", file});
  probe.waitForFinished(600'000);
  QMap<QString, StreamFigures> figures;
  const QJsonArray streams = QJsonDocument::fromJson(probe.readAllStandardOutput()).object()["streams"].toArray();
  for (const QJsonValue& value : streams) {
    const QJsonObject stream = value.toObject();
    figures[stream["codec_type"].toString()] = {stream["duration"].toString().toDouble(),
                                                stream["nb_read_frames"].toString().toLongLong(),
                                                QSize(stream["width"].toInt(), stream["height"].toInt())};
  }
  return figures;
}

constexpr int FrameDelay = 33;  // milliseconds, as e_frame holds it

// What the ffmpeg tool reads in place of the camera: its input options, and the filter that
// brings the camera's pictures to the format the program's pictures start in.
struct ToolCamera {
  QStringList input;
  QString firstFilter;
};

// The test camera: BGR pictures of the output's size, in real time.
ToolCamera TestCameraForFfmpeg(QSize size) {
  return {{"-re", "-f", "lavfi", "-i",
           QString("testsrc2=size=%1x%2:rate=1000/%3").arg(size.width()).arg(size.height()).arg(FrameDelay)},
          "format=bgr24,"};
}

// The rate in the status bar's "摄像头: WxH FORMAT N帧/秒"; 0 when it names none.
double CameraRate(const QString& status) {
  const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("([0-9.]+)帧/秒")).match(status);
  return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

// The photo frame at the output size, its pure white made transparent, as ffmpeg's overlay
// filter takes it.
QString PhotoFrameForFfmpeg(TF_main& window, QSize size, const QString& folder) {
  QImage frame = window.Session().Pictures().PhotoFrame();
  StretchBitmap(frame, size.width(), size.height());
  QImage keyed = frame.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < keyed.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x)
      if ((row[x] & 0xFFFFFF) == 0xFFFFFF) row[x] = 0;
  }
  const QString file = QString("%1/frame_%2x%3.png").arg(folder).arg(size.width()).arg(size.height());
  keyed.save(file);
  return file;
}

// The output's codecs as the tool is given them: MPEG-4 as the ffmpeg tool is commonly asked
// for it, and H.264 in the session's own option text, word for word.
QStringList ToolCodecOptions(bool h264, QSize size) {
  const QString rate = QString("1000/%1").arg(FrameDelay);
  if (!h264) {
    return {"-c:v", "mpeg4", "-qscale:v", "6", "-r", rate, "-c:a", "aac", "-b:a", "128k", "-ar", "44100", "-ac", "2"};
  }
  OutputOptionSettings settings;
  settings.Recording = true;
  settings.Extension = ".mp4";
  settings.Width = std::to_string(size.width());
  settings.Height = std::to_string(size.height());
  settings.Delay = std::to_string(FrameDelay);
  settings.H264 = true;
  return QString::fromStdString(BuildOutputOptionText(settings)).split(' ', Qt::SkipEmptyParts) + QStringList{"-ac", "2"};
}

// The ffmpeg tool's CPU seconds for the job; its output file in `output`.
double RunFfmpeg(const ToolCamera& camera, QSize size, int seconds, const QString& photoFrame, const QString& mark,
                 const QFont& font, const QString& text, const QStringList& codecOptions, const QString& output) {
  const QString filter =
      QString("[0:v]%6scale=%1:%2:flags=bicubic[camera];"
              "[camera][2:v]overlay=0:0[framed];[framed][3:v]overlay=W-w:H-h[marked];"
              "[marked]drawtext=font='%3':fontsize=%4:fontcolor=black:x=0:y=0:text='%5'[video]")
          .arg(size.width())
          .arg(size.height())
          .arg(QFontInfo(font).family())
          .arg(QFontInfo(font).pixelSize())
          .arg(text)
          .arg(camera.firstFilter);
  const QStringList arguments =
      QStringList{"-hide_banner", "-loglevel", "error", "-y"} + camera.input +
      QStringList{"-re", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100",
                  "-i", photoFrame, "-i", mark,
                  "-filter_complex", filter, "-map", "[video]", "-map", "1:a", "-t", QString::number(seconds)} +
      codecOptions + QStringList{output};
  return FfmpegCpuSeconds(arguments);
}

// Connects again at the given output size, in preview.
bool ConnectAt(TF_main& window, QSize size) {
  if (window.btn_close->isEnabled()) window.btn_close->click();
  window.se1->setValue(size.width());
  window.se2->setValue(size.height());
  window.btn_open->click();
  QElapsedTimer wait;
  wait.start();
  while (!window.B_avi_start->isEnabled() && wait.elapsed() < 60'000) RunEventsFor(50);
  RunEventsFor(1000);  // past the session's start
  return window.B_avi_start->isEnabled();
}

struct Job {
  int seconds = 0;
  QString folder;
  QString mark;
};

double Megabytes(const QString& file) { return QFileInfo(file).size() / 1e6; }

// A recording by the program, then the same job by the ffmpeg tool; H.264 instead of MPEG-4 when
// `h264`, chosen in "视频编码" as a user does.
void CompareRecording(TF_main& window, const Job& job, QSize size, const ToolCamera& toolCamera, bool h264 = false) {
  window.cb_codec->setCurrentIndex(h264 ? 1 : 0);
  if (!ConnectAt(window, size)) {
    std::printf("%dx%d: the preview did not start\n", size.width(), size.height());
    return;
  }
  const QString cameraMode = window.StatusText();
  const double cameraRate = CameraRate(cameraMode);
  // A recording never replaces a file: an earlier job's file of the same name goes first, so that
  // this job's is written under the name probed below.
  window.E_avi->setText(QStringLiteral("%1/program-%2x%3").arg(job.folder).arg(size.width()).arg(size.height()));
  QFile::remove(window.E_avi->text() + ".mp4");
  window.B_avi_start->click();
  // Measured once the session runs steadily: the camera's first picture comes a moment after
  // the session's clock starts, and the frames before it are filled with that picture.
  RunEventsFor(1000);
  const double cpuStart = CpuSeconds(RUSAGE_SELF);
  QElapsedTimer measuring;
  measuring.start();
  const FrameHookState& hook = window.Session().HookState();
  const int framesBefore = hook.FrameCount, picturesBefore = hook.PictureCount;
  RunEventsFor(job.seconds * 1000);
  const int hookFrames = hook.FrameCount - framesBefore, hookPictures = hook.PictureCount - picturesBefore;
  const double elapsed = double(measuring.elapsed()) / 1000;
  const double cpu = CpuSeconds(RUSAGE_SELF) - cpuStart;
  const int framesSoFar = hook.FrameCount;  // since the recording's session started
  window.b_avi_stop->click();
  const QString file = window.E_avi->text() + ".mp4";

  const QString toolFile = job.folder + "/ffmpeg.mp4";
  const double ffmpegCpu =
      RunFfmpeg(toolCamera, size, job.seconds, PhotoFrameForFfmpeg(window, size, job.folder), job.mark,
                window.RzButtonEdit2->TextFont(), window.RzButtonEdit2->text(), ToolCodecOptions(h264, size), toolFile);

  const double rate = 1000.0 / FrameDelay;
  const QMap<QString, StreamFigures> streams = ProbeStreams(file), toolStreams = ProbeStreams(toolFile);
  const StreamFigures video = streams.value("video"), audio = streams.value("audio");
  // The camera delivers its pictures in real time at its own rate. One that never reached the
  // hook (dropped on the way, or skipped by a capture thread that came late) leaves its frame to
  // a repeat of the picture before: it is dropped as much as a frame the hook counted that is
  // missing from the file. Repeats that fill a file faster than the camera are not drops.
  const long long expected = llround(elapsed * cameraRate);
  const long long neverHooked = std::max(0LL, expected - hookPictures);
  const long long missing = std::max(0LL, framesSoFar - video.frames);
  std::printf("recording: %.1f s at %dx%d in %s, %.2f frames/s, photo frame + 200x80 picture + text watermark, %s, "
              "load %s\n",
              elapsed, size.width(), size.height(), h264 ? "H.264" : "MPEG-4", rate, qPrintable(cameraMode),
              qPrintable(LoadAverage()));
  std::printf("pictures in %.1f s: expected %lld, hooked %d (never hooked %lld), hook frames %d; "
              "frames in the %dx%d file %lld (missing %lld); dropped %lld\n",
              elapsed, expected, hookPictures, neverHooked, hookFrames, video.size.width(), video.size.height(),
              video.frames, missing, neverHooked + missing);
  // Whole milliseconds: a difference that rounds to nothing prints as 0, not "-0".
  const auto offsetMs = [](const StreamFigures& audio, const StreamFigures& video) {
    return std::lround((audio.duration - video.duration) * 1000);
  };
  std::printf("end of file: video %.3f s, audio %.3f s, offset %ld ms; ffmpeg tool's offset %ld ms\n",
              video.duration, audio.duration, offsetMs(audio, video),
              offsetMs(toolStreams.value("audio"), toolStreams.value("video")));
  std::printf("file: program %.1f MB for %.1f s, ffmpeg tool %.1f MB for %.1f s\n", Megabytes(file), video.duration,
              Megabytes(toolFile), toolStreams.value("video").duration);
  const double program = Percent(cpu, elapsed), tool = Percent(ffmpegCpu, job.seconds);
  std::printf("cpu: program %.0f%% of one core, ffmpeg tool %.0f%%, ratio %.2fx\n", program, tool, program / tool);
  std::fflush(stdout);
}

void MeasurePreview(TF_main& window, const Job& job, QSize size) {
  if (!ConnectAt(window, size)) {
    std::printf("%dx%d: the preview did not start\n", size.width(), size.height());
    return;
  }
  const double cpuStart = CpuSeconds(RUSAGE_SELF);
  QElapsedTimer previewing;
  previewing.start();
  const int framesBefore = window.Session().HookState().FrameCount;
  RunEventsFor(job.seconds * 1000);
  const double elapsed = double(previewing.elapsed()) / 1000;
  const double cpu = CpuSeconds(RUSAGE_SELF) - cpuStart;
  std::printf("preview alone at %dx%d: %d frames in %.1f s, cpu %.0f%% of one core, load %s\n", size.width(),
              size.height(), window.Session().HookState().FrameCount - framesBefore, elapsed, Percent(cpu, elapsed),
              qPrintable(LoadAverage()));
  std::fflush(stdout);
}

// JPEG pictures of a moving pattern as a 1920x1080 MJPEG stream in `file`, and one by one.
std::vector<std::vector<uint8_t>> MakeMjpegStream(const QString& file) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc2=size=1920x1080:rate=30", "-frames:v", "90", "-c:v", "mjpeg", "-q:v", "4",
                          "-pix_fmt", "yuvj422p", "-f", "mjpeg", file});
  ffmpeg.waitForFinished(-1);
  QFile stream(file);
  if (!stream.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = stream.readAll();
  std::vector<std::vector<uint8_t>> pictures;
  const QByteArray start("\xFF\xD8\xFF", 3);  // each picture begins with a start-of-image marker
  for (qsizetype at = data.indexOf(start); at >= 0;) {
    const qsizetype next = data.indexOf(start, at + 3);
    const QByteArray picture = data.mid(at, next < 0 ? -1 : next - at);
    pictures.emplace_back(picture.begin(), picture.end());
    at = next;
  }
  return pictures;
}

// The modelled webcam in place of the test camera, asked for 1920x1080 at 30 pictures a second,
// which it gives as MJPEG; the ffmpeg tool reads the same MJPEG stream at 30 pictures a second.
// In H.264 when `h264`.
void CompareWebcamRecording(TF_main& window, const Job& job, bool h264) {
  if (window.btn_close->isEnabled()) window.btn_close->click();
  const QString stream = job.folder + "/webcam.mjpeg";
  FakeCamera webcam = FakeCamera::UvcWebcam();
  webcam.compressedFrames[{V4L2_PIX_FMT_MJPEG, 1920, 1080}] = MakeMjpegStream(stream);
  FakeV4l2System cameras;
  cameras.Plug(0, webcam);
  qputenv("VEXLO_TEST_DEVICES", "microphone");
  SimulatedPlatform machine;
  machine.UseV4l2(&cameras);
  machine.UseMachineDevices();
  {
    const ScopedPlatformServices installed(machine);
    CompareRecording(window, job, QSize(1920, 1080),
                     {{"-re", "-stream_loop", "-1", "-framerate", "30", "-f", "mjpeg", "-i", stream}, ""}, h264);
    if (window.btn_close->isEnabled()) window.btn_close->click();
  }
  qputenv("VEXLO_TEST_DEVICES", "1");
}

}  // namespace

int main(int argc, char** argv) {
  const WindowBenchHome home;
  QApplication app(argc, argv);
  const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;

  if (!WindowBenchHome::LoadEngine()) return 1;
  const QString markFile = home.FilePath("mark.png");
  QImage mark(200, 80, QImage::Format_BGR888);
  mark.fill(QColor(200, 30, 30));
  mark.save(markFile);

  TF_main window;
  window.se1->setValue(1920);
  window.se2->setValue(1080);
  window.e_frame->setValue(FrameDelay);
  // The camera through its driver, which reads back the rate the camera really runs at.
  window.RadioButton2->setChecked(true);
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

  const Job job{seconds, home.Path(), markFile};
  CompareRecording(window, job, QSize(1920, 1080), TestCameraForFfmpeg(QSize(1920, 1080)));
  CompareRecording(window, job, QSize(640, 480), TestCameraForFfmpeg(QSize(640, 480)));
  MeasurePreview(window, job, QSize(1920, 1080));
  MeasurePreview(window, job, QSize(640, 480));
  CompareWebcamRecording(window, job, false);
  CompareWebcamRecording(window, job, true);
  window.close();
  return 0;
}
