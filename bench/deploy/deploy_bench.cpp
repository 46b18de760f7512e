// Cold deployment of the real carried set (all eight files unpacked and written into an empty
// library folder, version record included), and the check a later start makes when everything
// is in place. Prints the time per deployment, the bytes written and their share of the one
// second a first connect may spend on it.

#include "deploy/carried_files.h"
#include "deploy/ffmpegdll.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

int64_t UnpackedBytes(const TCarriedFileSet& set) {
  int64_t total = 0;
  for (const TCarriedFile& file : set) {
    const auto* b = reinterpret_cast<const unsigned char*>(file.FileData.constData());
    total += b[0] | b[1] << 8 | b[2] << 16 | int64_t(b[3]) << 24;
  }
  return total;
}

int64_t StoredBytes(const TCarriedFileSet& set) {
  int64_t total = 0;
  for (const TCarriedFile& file : set) total += file.FileData.size();
  return total;
}

void BM_ColdDeployment(benchmark::State& state) {
  const TCarriedFileSet& set = EmbeddedCarriedFiles();
  QTemporaryDir root;
  const QString folder = root.filePath(QStringLiteral("ffmpeg/"));
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QDir(folder).removeRecursively();
    TLibraryDeployment deployment(set);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    deployment.LoadFFmpegLibraries(nullptr, folder, nullptr);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const int64_t unpacked = UnpackedBytes(set);
  state.SetBytesProcessed(state.iterations() * unpacked);
  state.counters["files"] = double(set.size());
  state.counters["bytes_written"] = double(unpacked);
  state.counters["bytes_carried"] = double(StoredBytes(set));
  state.counters["share_of_1s_budget"] = seconds / double(state.iterations());
}
BENCHMARK(BM_ColdDeployment)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_NextStartWithEverythingInPlace(benchmark::State& state) {
  const TCarriedFileSet& set = EmbeddedCarriedFiles();
  QTemporaryDir root;
  const QString folder = root.filePath(QStringLiteral("ffmpeg/"));
  TLibraryDeployment(set).LoadFFmpegLibraries(nullptr, folder, nullptr);
  for (auto _ : state) TLibraryDeployment(set).LoadFFmpegLibraries(nullptr, folder, nullptr);
}
BENCHMARK(BM_NextStartWithEverythingInPlace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
