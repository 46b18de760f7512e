#pragma once
// CPU time for the benchmarks: of this process, of the children it has waited for, and of one
// run of the ffmpeg tool beside it.

#include <QProcess>
#include <QStringList>

#include <sys/resource.h>

// User and system seconds of this process (RUSAGE_SELF) or of its waited-for children
// (RUSAGE_CHILDREN).
inline double CpuSeconds(int who = RUSAGE_SELF) {
  rusage usage{};
  getrusage(who, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the ffmpeg tool with `arguments` to its end, its output on ours; the CPU seconds it took.
inline double FfmpegCpuSeconds(const QStringList& arguments) {
  const double before = CpuSeconds(RUSAGE_CHILDREN);
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::ForwardedChannels);
  ffmpeg.start("ffmpeg", arguments);
  ffmpeg.waitForFinished(-1);
  return CpuSeconds(RUSAGE_CHILDREN) - before;
}
