// The two choices of "视频编码" on a camera-like picture: a 1920 x 1080 test pattern with temporal
// noise at 30 frames a second, with sound, recorded into mp4 through the engine (with an empty
// hook, as the program always has one) with the output option text the capture session writes
// for MPEG-4 and for H.264, and by the ffmpeg tool with the same text. Prints for each: CPU
// seconds per second recorded, file size, SSIM and PSNR against the uncompressed source; then
// the engine's CPU beside the tool's and H.264's size beside MPEG-4's as ratios.
// Usage: codec_choice_bench [seconds] (default 20).

#include "app/option_texts.h"
#include "bench/cpu_time.h"
#include "encoder/ffencoder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

const std::string kDelay = "33";  // milliseconds a frame, as "每帧延时" holds it
const std::string kPicture = "testsrc2=size=1920x1080:rate=1000/" + kDelay + ",noise=alls=5:allf=t+u";
const std::string kSound = "sine=frequency=440:sample_rate=44100";

std::string SessionText(bool h264) {
  OutputOptionSettings settings;
  settings.Recording = true;
  settings.Extension = ".mp4";
  settings.Width = "1920";
  settings.Height = "1080";
  settings.Delay = kDelay;
  settings.H264 = h264;
  return BuildOutputOptionText(settings);
}

// CPU seconds of the engine recording `seconds` into `file`.
double RecordWithEngine(const std::string& text, int seconds, const fs::path& file) {
  TFFEncoder encoder;
  encoder.OnVideoOutputHook = [](TFFEncoder*, PHookInfo) {};
  TInputOptions input;
  InitInputOptions(&input);
  input.Options = "-f lavfi -t " + std::to_string(seconds);
  const double before = CpuSeconds(RUSAGE_SELF);
  const int task = encoder.AddTask(kPicture, input);
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = text;
  output.VideoOutputHook = true;
  if (task < 0 || encoder.AddInput(task, kSound, input) < 0 ||
      encoder.SetOutput(task, file.string(), output) < 0) {
    std::fprintf(stderr, "engine: %s\n", encoder.LastErrorText().c_str());
    std::exit(1);
  }
  encoder.StartTask(task);
  while (encoder.AnyTaskRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  encoder.StopTasks(true);
  return CpuSeconds(RUSAGE_SELF) - before;
}

// CPU seconds of the ffmpeg tool doing the same job.
double RecordWithFfmpeg(const std::string& text, int seconds, const fs::path& file) {
  const QString duration = QString::number(seconds);
  const QStringList arguments =
      QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-t", duration, "-i",
                  QString::fromStdString(kPicture), "-f", "lavfi", "-t", duration, "-i", QString::fromStdString(kSound)} +
      QString::fromStdString(text).split(' ', Qt::SkipEmptyParts) + QStringList{QString::fromStdString(file.string())};
  return FfmpegCpuSeconds(arguments);
}

// "SSIM 0.9629, PSNR 41.32 dB" of the file's pictures against the source they were made from.
QString QualityAgainstSource(const fs::path& file, int seconds) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", {"-hide_banner", "-i", QString::fromStdString(file.string()), "-f", "lavfi", "-t",
                          QString::number(seconds), "-i", QString::fromStdString(kPicture), "-lavfi",
                          "[0:v][1:v]ssim;[0:v][1:v]psnr", "-f", "null", "-"});
  ffmpeg.waitForFinished(-1);
  const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
  const QString ssim = QRegularExpression("All:([0-9.]+)").match(log).captured(1);
  const QString psnr = QRegularExpression("average:([0-9.inf]+)").match(log).captured(1);
  return QString("SSIM %1, PSNR %2 dB").arg(ssim, psnr);
}

struct Figures {
  double engineCpu = 0;
  double toolCpu = 0;
  double engineMB = 0;
};

Figures Compare(const char* name, bool h264, int seconds, const fs::path& folder) {
  const std::string text = SessionText(h264);
  const fs::path engineFile = folder / (std::string(name) + "-engine.mp4");
  const fs::path toolFile = folder / (std::string(name) + "-ffmpeg.mp4");
  Figures figures;
  figures.engineCpu = RecordWithEngine(text, seconds, engineFile);
  figures.toolCpu = RecordWithFfmpeg(text, seconds, toolFile);
  figures.engineMB = fs::file_size(engineFile) / 1e6;
  std::printf("%s:%s\n", name, text.c_str());
  std::printf("  engine: %.2f s CPU a second recorded, %.1f MB, %s\n", figures.engineCpu / seconds,
              figures.engineMB, qPrintable(QualityAgainstSource(engineFile, seconds)));
  std::printf("  ffmpeg: %.2f s CPU a second recorded, %.1f MB, %s\n", figures.toolCpu / seconds,
              fs::file_size(toolFile) / 1e6, qPrintable(QualityAgainstSource(toolFile, seconds)));
  std::printf("  CPU ratio engine / ffmpeg %.2fx\n", figures.engineCpu / figures.toolCpu);
  std::fflush(stdout);
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  TFFEncoder loader;
  if (!loader.LoadLibraries("")) return 1;
  const fs::path folder = fs::temp_directory_path() / "vexlo-codec-choice-bench";
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::printf("%d s of %s with sound\n", seconds, kPicture.c_str());
  const Figures mpeg4 = Compare("MPEG-4", false, seconds, folder);
  const Figures h264 = Compare("H.264", true, seconds, folder);
  std::printf("H.264 / MPEG-4 through the engine: size %.2f, CPU %.2fx\n", h264.engineMB / mpeg4.engineMB,
              h264.engineCpu / mpeg4.engineCpu);
  fs::remove_all(folder);
  return 0;
}
