/*
 * Estimates how many seconds of recording the disk still holds by dividing the free space by the
 * rate the file grows. The rate is measured between the current look and one kept from about ten
 * seconds earlier. Looks that are too close together, or that show no growth, leave the previous
 * estimate in place.
 */
#include "app/disk_space_watch.h"

#include "platform/disk_space.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t RateWindowMillis = 10'000;  // the rate is the growth over about this long
constexpr int64_t ShortestRateMillis = 1'000;
constexpr double WarnSeconds = 300;
constexpr double StopSeconds = 30;
}  // namespace

DiskSpaceWatch::Verdict DiskSpaceWatch::Look(int64_t millis, uint64_t fileBytes, uint64_t availableBytes) {
  looks_.emplace_back(millis, fileBytes);
  while (looks_.size() > 2 && millis - looks_[1].first >= RateWindowMillis) looks_.pop_front();
  const auto [firstMillis, firstBytes] = looks_.front();
  // Also keeps the division below from ever dividing by zero.
  if (millis - firstMillis < ShortestRateMillis || fileBytes <= firstBytes) return Verdict::Enough;
  const double bytesPerSecond = static_cast<double>(fileBytes - firstBytes) * 1000.0 / static_cast<double>(millis - firstMillis);
  // Each second written also adds a second to the copy the stop makes.
  const double usePerSecond = bytesPerSecond * (rewriteAtStop_ ? 2 : 1);
  const uint64_t reserved = rewriteAtStop_ ? RewriteNeedBytes(fileBytes) : 0;
  // When the reserve exceeds what is free, spare is 0, so secondsLeft is 0 and the verdict is
  // StopNow.
  const double spare = availableBytes > reserved ? static_cast<double>(availableBytes - reserved) : 0.0;
  const double secondsLeft = spare / usePerSecond;
  // At 5,000,000 bytes a second with 1,000,000,000 spare, that is 200 s: Low, and 3 minutes shown.
  minutesLeft_ = std::max(1, static_cast<int>(std::floor(secondsLeft / 60)));
  if (secondsLeft < StopSeconds) return Verdict::StopNow;
  if (secondsLeft < WarnSeconds) return Verdict::Low;
  return Verdict::Enough;
}
