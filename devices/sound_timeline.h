#pragma once
// Keeps recorded sound on the capture clock, so that it stays in step with the pictures for
// hours. Frames a device lost in an overrun are filled with silence, so later sound keeps its
// place. The small difference between the sound card's clock and the system's (typically 50 to
// 300 ppm) is taken out by dropping or repeating single frames, spread through a buffer and a
// few at a time, once the sound has drifted more than a few milliseconds from the capture clock.

#include <cstdint>
#include <vector>

class SoundTimeline {
 public:
  SoundTimeline(int sampleRate, int blockAlign, uint8_t silence);

  // The sound to record for one returned buffer: silence for the frames lost just before it,
  // then its own frames with the drift taken out. A capture time of 0 means the device keeps no
  // time: the frames pass unchanged.
  std::vector<uint8_t> Place(const uint8_t* data, uint32_t bytes, uint32_t framesLost, int64_t captureTimeUs);
  // Nothing was recorded for a while (a pause): the next buffer sets the clock afresh.
  void Restart();

  int64_t Overruns() const { return overruns_; }
  int64_t LostFrames() const { return lostFrames_; }
  // Frames placed minus frames the capture clock says have passed, in microseconds, at the last
  // buffer (positive: the sound runs ahead).
  double OffsetUs() const { return offsetUs_; }

 private:
  void AppendAdjusted(const uint8_t* data, long frames, long change, std::vector<uint8_t>& out) const;

  const int rate_;
  const int blockAlign_;
  const uint8_t silence_;
  int64_t overruns_ = 0;
  int64_t lostFrames_ = 0;

  bool anchored_ = false;
  int64_t anchorUs_ = 0;      // capture time of the first buffer since a (re)start
  int64_t originUs_ = 0;      // the capture time at which frame 0 was recorded
  int64_t placedFrames_ = 0;  // frames placed since the anchor
  double smoothedUs_ = 0;     // the offset with the delivery jitter averaged out
  double offsetUs_ = 0;
  bool correcting_ = false;
};
