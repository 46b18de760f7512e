#pragma once
// How long the disk lasts a recording at the rate it is being written: looked at every few
// seconds while recording, it warns when less than five minutes are left and stops the recording
// in order when less than half a minute is, counting the room its rewrite into an ordinary file
// at the stop takes.

#include <cstdint>
#include <deque>
#include <utility>

class DiskSpaceWatch {
 public:
  enum class Verdict { Enough, Low, StopNow };

  // `rewriteAtStop`: the recording is copied into an ordinary file when it stops (mp4).
  explicit DiskSpaceWatch(bool rewriteAtStop) : rewriteAtStop_(rewriteAtStop) {}

  // One look at `millis` (any steady clock): the recording's size and what the disk has left.
  Verdict Look(int64_t millis, uint64_t fileBytes, uint64_t availableBytes);
  // The whole minutes left at the last look (at least 1), for the warning.
  int MinutesLeft() const { return minutesLeft_; }

 private:
  const bool rewriteAtStop_;
  std::deque<std::pair<int64_t, uint64_t>> looks_;  // the last few, for the rate
  int minutesLeft_ = 0;
};
