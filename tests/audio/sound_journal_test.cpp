// The sound journal's file: what is written reads back exactly; a damaged one is not used.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "audio/sound_journal.h"

namespace {

// The file name includes the process id so concurrent runs of this program do not share a journal.
// TearDown removes it, which also works when a test never created it.
class SoundJournalTest : public ::testing::Test {
 protected:
  void TearDown() override { std::filesystem::remove(path_); }
  const std::filesystem::path path_ =
      std::filesystem::temp_directory_path() / ("vexlo-journal-file-" + std::to_string(getpid()));
};

// Volumes are 26214/65536 and 39321/65536, which have no short decimal form, so exact equality
// shows the writer keeps full precision. One id also contains spaces, testing that ids survive
// intact.
TEST_F(SoundJournalTest, WhatIsWrittenReadsBackExactly) {
  SavedLevels levels;
  levels.SavedBy = SavedLevels::Path::Endpoint;
  levels.MasterLevel = 45;
  levels.DefaultCapture = "source:alsa_input.usb-Mic 2";
  levels.Endpoints = {{"sink:headphones", {26214.0 / 65536, 39321.0 / 65536}, true},
                      {"source:with spaces in it", {0.1}, false}};
  ASSERT_TRUE(WriteSoundJournal(path_.string(), levels));
  const auto read = ReadSoundJournal(path_.string());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->SavedBy, levels.SavedBy);
  EXPECT_EQ(read->MasterLevel, 45);
  // WaveLevel is never set above, so -1 is the value a fresh SavedLevels keeps through the round
  // trip.
  EXPECT_EQ(read->WaveLevel, -1);
  EXPECT_EQ(read->DefaultCapture, levels.DefaultCapture);
  ASSERT_EQ(read->Endpoints.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read->Endpoints[i].Id, levels.Endpoints[i].Id);
    EXPECT_EQ(read->Endpoints[i].Volumes, levels.Endpoints[i].Volumes);  // bit for bit
    EXPECT_EQ(read->Endpoints[i].Muted, levels.Endpoints[i].Muted);
  }
}

// Cases covered: an empty file, a wrong first line, an endpoint line that does not parse, an
// unknown path value, and a non-numeric master level. Each must read as nothing, and
// RestoreSoundLeftInJournal must delete the file.
TEST_F(SoundJournalTest, ADamagedOrMissingJournalIsNotUsedAndADamagedOneIsRemoved) {
  // The file does not exist yet here, which covers the missing case.
  EXPECT_FALSE(ReadSoundJournal(path_.string()));
  const char* damaged[] = {"", "something else\n", "vexlo sound journal 1\nendpoint 1 2 0.5\n",
                           "vexlo sound journal 1\npath sideways\n", "vexlo sound journal 1\nmaster many\n"};
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    // The temporary stream truncates and writes the file, then closes at the end of the statement,
    // before the read.
    std::ofstream(path_) << text;
    EXPECT_FALSE(ReadSoundJournal(path_.string()));
    RestoreSoundLeftInJournal(path_.string());
    EXPECT_FALSE(std::filesystem::exists(path_));
  }
}

}  // namespace
