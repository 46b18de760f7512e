// The queues between input readers and the worker: a live input's reader is never held back by
// a lagging worker, pictures give way and sound is kept whole.

#include "encoder/input_queues.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int64_t kFrameMicros = 40'000;
constexpr int64_t kSoundPacketMicros = 20'000;

AVPacket* NumberedPacket(int64_t number) {
  AVPacket* packet = av_packet_alloc();
  packet->pts = number;
  return packet;
}

// Pushes that would have to wait report false instead of waiting.
bool PushWithoutWaiting(InputQueues& queues, int input, int64_t number, int64_t time,
                        bool droppable) {
  return queues.Push(input, NumberedPacket(number), time, droppable, [] { return true; });
}

struct Popped {
  std::vector<int64_t> pictures;
  std::vector<int64_t> sounds;
};

// Everything up to the end marker of each of `inputs` inputs.
Popped PopAll(InputQueues& queues, int inputs) {
  Popped popped;
  for (int ended = 0; ended < inputs;) {
    QueuedPacket item = queues.Pop();
    if (!item.packet) {
      ++ended;
      continue;
    }
    (item.droppable ? popped.pictures : popped.sounds).push_back(item.packet->pts);
    av_packet_free(&item.packet);
  }
  return popped;
}

TEST(InputQueues, LiveInputDropsOldestPicturesNeverSoundAndNeverWaits) {
  QueueLimits limits;
  limits.picturesPerLiveInput = 4;
  InputQueues queues({true}, limits);
  // Ten seconds of camera and microphone while the worker takes nothing.
  int64_t pictures = 0, sounds = 0;
  for (int64_t time = 0; time < 10'000'000; time += kSoundPacketMicros) {
    if (time % kFrameMicros == 0) {
      ASSERT_TRUE(PushWithoutWaiting(queues, 0, pictures++, time, true));
    }
    ASSERT_TRUE(PushWithoutWaiting(queues, 0, sounds++, time, false));
  }
  queues.PushEnd(0);

  const Popped popped = PopAll(queues, 1);
  EXPECT_EQ(popped.pictures, (std::vector<int64_t>{pictures - 4, pictures - 3, pictures - 2,
                                                   pictures - 1}));
  ASSERT_EQ(static_cast<int64_t>(popped.sounds.size()), sounds);
  for (int64_t i = 0; i < sounds; ++i) ASSERT_EQ(popped.sounds[i], i);
}

TEST(InputQueues, ReaderWaitsOnlyWhereNothingMayBeLost) {
  struct Case {
    const char* what;
    bool live;
    bool droppable;
    int64_t step;          // between queued packets
    size_t acceptedFirst;  // packets taken before the next one must wait
  };
  QueueLimits limits;
  limits.packetsPerInput = 5;
  limits.keptPerLiveInputMicros = 1'000'000;
  const Case cases[] = {
      {"a file waits for the worker", false, true, kFrameMicros, 5},
      {"a file's sound waits too", false, false, kSoundPacketMicros, 5},
      {"live sound waits only beyond its seconds", true, false, kSoundPacketMicros, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InputQueues queues({c.live}, limits);
    size_t accepted = 0;
    while (accepted <= c.acceptedFirst &&
           PushWithoutWaiting(queues, 0, static_cast<int64_t>(accepted),
                              static_cast<int64_t>(accepted) * c.step, c.droppable))
      ++accepted;
    EXPECT_EQ(accepted, c.acceptedFirst);
  }
}

TEST(InputQueues, WorkerTakesPacketsInTimeOrderAcrossLiveInputs) {
  InputQueues queues({true, true}, QueueLimits{});
  ASSERT_TRUE(PushWithoutWaiting(queues, 0, 0, 0, true));
  ASSERT_TRUE(PushWithoutWaiting(queues, 0, 2, 2 * kSoundPacketMicros, true));
  ASSERT_TRUE(PushWithoutWaiting(queues, 1, 1, kSoundPacketMicros, false));
  ASSERT_TRUE(PushWithoutWaiting(queues, 1, 3, 3 * kSoundPacketMicros, false));
  std::vector<int64_t> order;
  for (int i = 0; i < 4; ++i) {
    QueuedPacket item = queues.Pop();
    order.push_back(item.packet->pts);
    av_packet_free(&item.packet);
  }
  EXPECT_EQ(order, (std::vector<int64_t>{0, 1, 2, 3}));
}

}  // namespace
