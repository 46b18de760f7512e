// What the crash-safe writing of recordings costs. Records the same generated 1920 x 1080
// picture (25 a second) with sound into mp4, avi and flv, once as the program writes them and
// once with the crash-safe options switched off through the output's option text, and prints
// the CPU time and the file size of each and their ratio. Then it times what a normal stop adds
// for a long mp4: copying its fragments into an ordinary file, for a ten-minute recording made
// by repeating the 1080p one. Usage: crash_safety_bench [seconds] (default 60).
#include "bench/cpu_time.h"
#include "encoder/ffencoder.h"
#include "encoder/recording_remux.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The option texts the capture session writes for a 1920 x 1080 recording at 40 ms a frame.
const std::string kMp4AviOptions =
    " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 1920x1080 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40";
const std::string kFlvOptions = "-s 1920x1080 -r 1000/40";
// What switches the crash-safe writing off again: libavformat's own defaults.
const std::string kPlainWriting = " -flush_packets 0 -max_interleave_delta 10000000";
const std::string kPlainMp4 = " -movflags 0 -frag_duration 0";

struct Run {
  double cpuSeconds = 0;
  double wallSeconds = 0;
  uintmax_t bytes = 0;
};

Run Record(const fs::path& file, const std::string& options, int seconds) {
  TFFEncoder encoder;
  TInputOptions input;
  InitInputOptions(&input);
  input.Options = "-f lavfi -t " + std::to_string(seconds);
  const int task = encoder.AddTask("testsrc2=size=1920x1080:rate=25", input);
  InitInputOptions(&input);
  input.Options = "-f lavfi";
  TOutputOptions output;
  InitOutputOptions(&output);
  output.Options = options;
  output.VideoOutputHook = true;
  if (task < 0 || encoder.AddInput(task, "sine=frequency=440:sample_rate=44100", input) < 0 ||
      encoder.SetOutput(task, file.string(), output) < 0) {
    std::fprintf(stderr, "cannot set up %s: %s\n", file.c_str(), encoder.LastErrorText().c_str());
    std::exit(1);
  }
  const double cpu = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  encoder.StartTask(task);
  while (encoder.AnyTaskRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  encoder.StopTasks(true);
  Run run;
  run.cpuSeconds = CpuSeconds() - cpu;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.bytes = fs::file_size(file);
  return run;
}

void CompareContainer(const fs::path& folder, const char* extension, const std::string& options,
                      const std::string& plainOptions, int seconds) {
  const Run safe = Record(folder / (std::string("safe.") + extension), options, seconds);
  const Run plain = Record(folder / (std::string("plain.") + extension), options + plainOptions, seconds);
  std::printf("%-4s crash-safe: cpu %6.1f s, file %8.1f MB | plain: cpu %6.1f s, file %8.1f MB | "
              "ratio cpu %.3f, size %.4f\n",
              extension, safe.cpuSeconds, safe.bytes / 1e6, plain.cpuSeconds, plain.bytes / 1e6,
              safe.cpuSeconds / plain.cpuSeconds, double(safe.bytes) / double(plain.bytes));
}

// A ten-minute fragmented mp4 made of the recording repeated, as the program writes it.
fs::path TenMinutes(const fs::path& folder, const fs::path& clip, int clipSeconds) {
  const fs::path longFile = folder / "ten_minutes.mp4";
  const int loops = (600 + clipSeconds - 1) / clipSeconds - 1;
  const std::string command = "ffmpeg -v error -y -stream_loop " + std::to_string(loops) + " -i '" +
                              clip.string() + "' -c copy -t 600 -movflags +frag_keyframe+empty_moov+default_base_moof "
                              "-frag_duration 1000000 '" + longFile.string() + "'";
  if (std::system(command.c_str()) != 0) std::exit(1);
  return longFile;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  TFFEncoder loader;
  if (!loader.LoadLibraries("")) return 1;
  const fs::path folder = fs::temp_directory_path() / "vexlo-crash-safety-bench";
  fs::remove_all(folder);
  fs::create_directories(folder);

  std::printf("%d s of 1920x1080 at 25 frames a second with sound, generated (faster than real time)\n",
              seconds);
  CompareContainer(folder, "mp4", kMp4AviOptions, kPlainWriting + kPlainMp4, seconds);
  CompareContainer(folder, "avi", kMp4AviOptions, kPlainWriting, seconds);
  CompareContainer(folder, "flv", kFlvOptions, kPlainWriting, seconds);

  const fs::path longFile = TenMinutes(folder, folder / "safe.mp4", seconds);
  const auto start = std::chrono::steady_clock::now();
  const RemuxResult rewrite = RewriteRecording(longFile.string(), "mp4", nullptr);
  const double stopSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("ten-minute 1080p mp4 (%.1f MB, %lld packets): the stop's copy into an ordinary file "
              "takes %.2f s%s\n",
              fs::file_size(longFile) / 1e6, static_cast<long long>(rewrite.packets), stopSeconds,
              rewrite.ok ? "" : " (failed)");
  fs::remove_all(folder);
  return rewrite.ok ? 0 : 1;
}
