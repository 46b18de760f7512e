// Encodes N frames of testsrc2 into mp4 with the recording options of the capture session,
// through the engine (with an empty hook, as the program always has one) and through the ffmpeg
// command line with the same codec options, and prints frames per second of each and their ratio.

#include "encoder/ffencoder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The frame count fixes the clip length at 25 frames a second; both paths encode exactly that many
// frames.
struct Size {
  int width;
  int height;
  int frames;
};

// 250 frames at 640x480 is 10 s of source; 75 frames at 1920x1080 is 3 s.
const Size kSizes[] = {{640, 480, 250}, {1920, 1080, 75}};

// Run fills this map under names such as "engine/640x480", and PrintRatios reads it after every
// benchmark has finished.
std::map<std::string, double> framesPerSecond;

std::string SizeText(const Size& size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::string Source(const Size& size) { return "testsrc2=size=" + SizeText(size) + ":rate=25"; }

// std::to_string of a double gives six decimals, so 250 frames become "10.000000" seconds.
std::string Duration(const Size& size) { return std::to_string(size.frames / 25.0); }

// Every iteration overwrites the same file for each path; PrintRatios deletes both files at the
// end.
fs::path OutputFile(const char* who) {
  return fs::temp_directory_path() / (std::string("vexlo-bench-") + who + ".mp4");
}

// The timing starts before AddTask, so setup and opening the output count. The task is polled
// every millisecond until it finishes.
double EncodeWithEngine(const Size& size) {
  TFFEncoder encoder;
  encoder.OnVideoOutputHook = [](TFFEncoder*, PHookInfo) {};
  TInputOptions input;
  InitInputOptions(&input);
  input.Options = "-f lavfi -t " + Duration(size);
  const auto start = std::chrono::steady_clock::now();
  const int task = encoder.AddTask(Source(size), input);
  TOutputOptions output;
  InitOutputOptions(&output);
  // -r 1000/40 is 25 frames a second, the same rate as the source and the tool's -r 25.
  output.Options = " -c:a aac -strict experimental -b:a 128k -ar 44100 -s " + SizeText(size) +
                   " -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40";
  output.VideoOutputHook = true;
  if (task < 0 || encoder.SetOutput(task, OutputFile("engine").string(), output) < 0) {
    std::fprintf(stderr, "engine: %s\n", encoder.LastErrorText().c_str());
    std::exit(1);
  }
  encoder.StartTask(task);
  while (encoder.AnyTaskRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  encoder.StopTasks(true);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double EncodeWithFFmpegTool(const Size& size) {
  // A fixed command of our own; nothing from outside goes into it.
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -t " +
                              Duration(size) + " -i " + Source(size) +
                              " -c:v mpeg4 -qscale 6 -b:v 320k -r 25 -s " + SizeText(size) +
                              " " + OutputFile("ffmpeg").string();
  const auto start = std::chrono::steady_clock::now();
  // Any nonzero exit from the tool ends the whole program with status 1.
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", command.c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The time reported to the library is the encoder's own elapsed time. The fps is total frames over
// total seconds; 3 × 250 frames in 6 s gives 125 fps.
void Run(benchmark::State& state, const Size& size, double (*encode)(const Size&),
         const std::string& name) {
  double frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    const double elapsed = encode(size);
    state.SetIterationTime(elapsed);
    frames += size.frames;
    seconds += elapsed;
  }
  state.counters["fps"] = frames / seconds;
  framesPerSecond[name] = frames / seconds;
}

void PrintRatios() {
  std::printf("\n%-12s %14s %14s %8s\n", "size", "engine fps", "ffmpeg fps", "ratio");
  for (const Size& size : kSizes) {
    const double engine = framesPerSecond["engine/" + SizeText(size)];
    const double tool = framesPerSecond["ffmpeg/" + SizeText(size)];
    // A ratio above 1 means the engine is faster. A missing entry reads as 0, and the ratio is
    // then printed as 0.
    std::printf("%-12s %14.1f %14.1f %8.2f\n", SizeText(size).c_str(), engine, tool,
                tool > 0 ? engine / tool : 0.0);
  }
  fs::remove(OutputFile("engine"));
  fs::remove(OutputFile("ffmpeg"));
}

}  // namespace

int main(int argc, char** argv) {
  // The libraries are loaded once before any benchmark is registered; a failure exits with the
  // engine's error text.
  TFFEncoder loader;
  if (!loader.LoadLibraries("")) {
    std::fprintf(stderr, "%s\n", loader.LastErrorText().c_str());
    return 1;
  }
  for (const Size& size : kSizes) {
    for (const auto& [who, encode] :
         {std::pair{"engine", &EncodeWithEngine}, std::pair{"ffmpeg", &EncodeWithFFmpegTool}}) {
      const std::string name = std::string(who) + "/" + SizeText(size);
      // size, encode and name are copied into the lambda, so each registration keeps its own
      // values after the loop moves on. name is also the map key that PrintRatios looks up.
      benchmark::RegisterBenchmark(name.c_str(), [size, encode = encode, name](benchmark::State& s) {
        Run(s, size, encode, name);
      })->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
    }
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The ratios are printed only after RunSpecifiedBenchmarks has filled the map.
  PrintRatios();
  return 0;
}
