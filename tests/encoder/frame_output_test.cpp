// The in-process outputs: a preview task into rawrgb hands its packets to a live adapter, and
// only a live adapter can be named by the output file name.

#include "devices/frame_output_formats.h"
#include "encoder/format_registry.h"
#include "encoder/frame_output_adapter.h"
#include "tests/encoder/encoder_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace {

class FrameOutput : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(RegisterFrameOutputDevice()); }

  // A preview task of `seconds` of picture and sound into the adapter named `name`.
  int SetOutputTo(const std::string& name, double seconds = 1) {
    task_ = AddTestInputs(encoder_, seconds);
    return task_ < 0 ? task_ : SetPreviewOutput(encoder_, task_, name);
  }

  TFFEncoder encoder_;
  int task_ = -1;
};

TEST_F(FrameOutput, RegisteringTwiceKeepsOneFormatOfEachName) {
  ASSERT_TRUE(RegisterFrameOutputDevice());
  const std::vector<std::string> names = EngineOutputFormatNames();
  for (const char* name : {"rawh263", "rawh264", "rawmjpeg", "rawyuv", "rawrgb"})
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  EXPECT_THAT(FrameOutputFormatNames(),
              ::testing::ElementsAre("rawh263", "rawh264", "rawmjpeg", "rawyuv", "rawrgb"));
}

TEST_F(FrameOutput, PreviewWithoutEventsRunsToTheEnd) {
  TFrameOutputAdapter adapter;
  ASSERT_EQ(SetOutputTo(adapter.IdentityText()), 0) << encoder_.LastErrorText();
  encoder_.StartTask(task_);
  ASSERT_TRUE(WaitUntilIdle(encoder_, 60));
  encoder_.StopTasks(true);
  EXPECT_EQ(encoder_.LastErrorText(), "");
  EXPECT_EQ(adapter.FrameInfo, nullptr);  // nothing may read the record after the trailer
}

TEST_F(FrameOutput, EventsSeeHeaderNumberedPacketsAndTrailerInOrder) {
  TFrameOutputAdapter adapter;
  std::vector<std::string> events;
  std::vector<int> packetCounts;
  int width = 0, height = 0;
  adapter.OnWriteHeader = [&](TFrameOutputAdapter* sender) {
    events.push_back(sender == &adapter ? "header" : "wrong sender");
    width = sender->FrameInfo->Width;
    height = sender->FrameInfo->Height;
  };
  adapter.OnWriteFrame = [&](TFrameOutputAdapter*, POutputFrameInfo info) {
    if (events.back() != "frame") events.push_back("frame");
    packetCounts.push_back(info->PacketCount);
    EXPECT_NE(info->Packet, nullptr);
    EXPECT_EQ(info->Adapter, &adapter);
  };
  adapter.OnWriteClose = [&](TFrameOutputAdapter*) { events.push_back("close"); };
  // The header is written when the output is set, so the header event comes first.
  ASSERT_EQ(SetOutputTo(adapter.IdentityText()), 0) << encoder_.LastErrorText();
  encoder_.StartTask(task_);
  ASSERT_TRUE(WaitUntilIdle(encoder_, 60));
  encoder_.StopTasks(true);

  EXPECT_THAT(events, ::testing::ElementsAre("header", "frame", "close"));
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);
  ASSERT_FALSE(packetCounts.empty());
  for (size_t i = 0; i < packetCounts.size(); ++i) EXPECT_EQ(packetCounts[i], int(i) + 1);
}

TEST_F(FrameOutput, OnlyALiveAdapterCanBeNamed) {
  std::string staleIdentity;
  {
    TFrameOutputAdapter gone;
    staleIdentity = gone.IdentityText();
  }
  struct Case {
    std::string name;
    std::string message;
  };
  const Case cases[] = {
      {"abc",
       "Could not parse FrameOutputAdapter: \"abc\", it should be address of FrameOutputAdapter"},
      {"0", "Invalid FrameOutputAdapter"},
      {"12345", "Invalid FrameOutputAdapter"},
      {staleIdentity, "Invalid FrameOutputAdapter"},
  };
  for (const Case& c : cases) {
    encoder_.ClearTasks();
    EXPECT_LT(SetOutputTo(c.name), 0) << c.name;
    EXPECT_THAT(encoder_.LastErrorText(), ::testing::HasSubstr(c.message)) << c.name;
  }
}

// A session that writes the adapter's address as a signed 32-bit number gives a negative text
// for an adapter at 2 GB or more; the adapter is placed there to see it found again.
TEST_F(FrameOutput, ANegativeThirtyTwoBitNumberNamesTheAdapterAboveTwoGigabytes) {
  void* const wanted = reinterpret_cast<void*>(std::uintptr_t{0x90000000});
  void* page = mmap(wanted, 4096, PROT_READ | PROT_WRITE,
                    MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  if (page != wanted) GTEST_SKIP() << "the address 0x90000000 is taken";
  auto* adapter = new (page) TFrameOutputAdapter;
  int packets = 0;
  adapter->OnWriteFrame = [&](TFrameOutputAdapter*, POutputFrameInfo) { ++packets; };
  const std::string negative = std::to_string(static_cast<std::int32_t>(0x90000000u));
  ASSERT_EQ(negative, "-1879048192");
  EXPECT_EQ(SetOutputTo(negative), 0) << encoder_.LastErrorText();
  encoder_.StartTask(task_);
  EXPECT_TRUE(WaitUntilIdle(encoder_, 60));
  encoder_.StopTasks(true);
  EXPECT_GT(packets, 0);
  adapter->~TFrameOutputAdapter();
  munmap(page, 4096);
}

}  // namespace
