/*
 * Checks the capture session's text-building helpers against exact expected strings. It covers the
 * encoder option text for each container, session kind, size, delay, quality and codec choice, the
 * video and sound input descriptions, even frame sizes, and elapsed-time formatting and counting.
 * Video device names are looked up through a simulated platform whose device catalog the test
 * sets. The sound test passes a callback that returns 3 and records whether it was called. Every
 * table-driven test labels a failing row with its name or values.
 */
#include "app/capture_session.h"
#include "app/capture_session_clock.h"
#include "app/option_texts.h"

#include "platform/device_catalog.h"
#include "tests/simulated_platform.h"

#include <gtest/gtest.h>

namespace {

// One table row: a label shown on failure, the settings passed in, and the exact text expected
// back, spaces included.
struct OutputCase {
  const char* name;
  OutputOptionSettings settings;
  const char* expected;
};

// Fills 640x480 at a 40 ms delay, so every "-r 1000/40" below is 25 frames a second; members after
// the sixth keep their default initialisers.
OutputOptionSettings Defaults(bool recording, const char* extension, bool libfaac) {
  return {recording, extension, "640", "480", "40", libfaac};
}

// The doubled spaces in the expected texts are compared too, so any change to spacing in the
// builder breaks these rows.
TEST(OutputOptionText, FollowsContainerAndSessionKind) {
  const OutputCase cases[] = {
      {"mp4 without libfaac", Defaults(true, ".mp4", false),
       " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40"},
      {"mp4 with libfaac", Defaults(true, ".mp4", true),
       " -c:a libfaac -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40"},
      {"avi", Defaults(true, ".avi", false),
       " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40"},
      {"flv keeps only size and rate", Defaults(true, ".flv", true), "-s 640x480 -r 1000/40"},
      {"swf always mp3, no mpeg4", Defaults(true, ".swf", true),
       " -c:a libmp3lame  -b:a 128k -ar 44100 -s 640x480 -qscale 6  -b:v 320k -r 1000/40"},
      {"preview", Defaults(false, "", false),
       " -f rawrgb  -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r "
       "1000/40"},
      {"other size and delay", {true, ".avi", "1920", "1080", "33", false},
       " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 1920x1080 -qscale 6  -c:v mpeg4  -b:v 320k -r 1000/33"},
      {"高画质: a finer quantiser", {true, ".mp4", "640", "480", "40", false, true},
       " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 2  -c:v mpeg4  -b:v 320k -r 1000/40"},
      {"高画质 leaves flv as it is", {true, ".flv", "640", "480", "40", false, true}, "-s 640x480 -r 1000/40"},
  };
  // Every row is checked even after a failure, and the streamed name tells which one failed.
  for (const OutputCase& c : cases) {
    EXPECT_EQ(BuildOutputOptionText(c.settings), c.expected) << c.name;
  }
}

// The H.264 choice changes a recording's video only, in mp4, avi and flv; swf and the preview
// keep their texts exactly.
TEST(OutputOptionText, H264ChoiceForRecordingsOtherThanSwf) {
  // Starts from the libfaac-off defaults, so any audio change in these rows comes from the H.264
  // choice alone.
  const auto h264 = [](bool recording, const char* extension, const char* delay) {
    OutputOptionSettings settings = Defaults(recording, extension, false);
    settings.Delay = delay;
    settings.H264 = true;
    return settings;
  };
  // Shared by mp4 and flv; "-g 50" is two seconds at the 25 frames a second of a 40 ms delay.
  const char* const h264Mp4 =
      " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -c:v libx264 -preset superfast -crf 26 -g 50 "
      "-pix_fmt yuv420p -r 1000/40";
  // With a 33 ms delay the rate is about 30 a second, so two seconds of pictures makes "-g 60".
  const OutputCase cases[] = {
      {"mp4", h264(true, ".mp4", "40"), h264Mp4},
      {"avi without reordered pictures", h264(true, ".avi", "40"),
       " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -c:v libx264 -preset superfast -crf 26 -g 50 "
       "-bf 0 -pix_fmt yuv420p -r 1000/40"},
      {"flv carries H.264 and AAC", h264(true, ".flv", "40"), h264Mp4},
      {"key pictures every two seconds at 30 a second", h264(true, ".mp4", "33"),
       " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -c:v libx264 -preset superfast -crf 26 -g 60 "
       "-pix_fmt yuv420p -r 1000/33"},
      {"高画质: a lower rate factor", [&] {
         // An immediately invoked lambda lets one row set HighQuality inside the aggregate list;
         // the rate factor drops from 26 to 22.
         OutputOptionSettings fine = h264(true, ".mp4", "40");
         fine.HighQuality = true;
         return fine;
       }(),
       " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -c:v libx264 -preset superfast -crf 22 -g 50 "
       "-pix_fmt yuv420p -r 1000/40"},
      {"swf keeps its codecs", h264(true, ".swf", "40"),
       " -c:a libmp3lame  -b:a 128k -ar 44100 -s 640x480 -qscale 6  -b:v 320k -r 1000/40"},
      {"preview unchanged", h264(false, "", "40"),
       " -f rawrgb  -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v mpeg4  -b:v 320k -r "
       "1000/40"},
  };
  for (const OutputCase& c : cases) {
    EXPECT_EQ(BuildOutputOptionText(c.settings), c.expected) << c.name;
  }
}

// With Video for Windows the file name is always "0" and the rate goes into the options; by name,
// the name becomes the file and no rate is given.
TEST(SessionInputs, VideoThroughVfwOrByName) {
  const SessionInput vfw = BuildVideoInput(true, "40", "video=Cam");
  EXPECT_EQ(vfw.FileName, "0");
  EXPECT_EQ(vfw.Options, "-f vfwcapture  -r 1000/40");
  const SessionInput dshow = BuildVideoInput(false, "40", "video=Vexlo Test Camera");
  EXPECT_EQ(dshow.FileName, "video=Vexlo Test Camera");
  EXPECT_EQ(dshow.Options, "-f dshow -fpsprobesize 0 -probesize 32 ");
}

// Names get a "video=" prefix; an index past the end, a negative one, or an empty catalog gives an
// empty string.
TEST(SessionInputs, VideoDeviceNameByIndex) {
  DeviceCatalog catalog;
  catalog.Video = {{"Cam A", "/dev/video0", false}, {"Cam B", "/dev/video2", false}};
  ScopedSimulatedPlatform platform;
  platform.SetDevices(catalog);
  EXPECT_EQ(GetVideoDeviceName(0), QStringLiteral("video=Cam A"));
  EXPECT_EQ(GetVideoDeviceName(1), QStringLiteral("video=Cam B"));
  EXPECT_EQ(GetVideoDeviceName(2), QString());
  EXPECT_EQ(GetVideoDeviceName(-1), QString());
  platform.SetDevices(DeviceCatalog{});
  EXPECT_EQ(GetVideoDeviceName(0), QString());
}

TEST(SessionInputs, SoundDeviceFollowsChoiceAndAudioSystem) {
  struct Case {
    int choice;
    int version;
    const char* expectedDevice;  // nullptr: no sound input
    bool asksForMicrophone;
    int chosenCard = -1;  // the card picked in "录音设备", which only a system without server records
  };
  // Only microphone-and-playback on version 6 asks the callback, whose 3 becomes the device. On
  // version 5 a chosen card 2 is used for microphone and microphone-and-playback. SoundNone never
  // gives an input, and every other row gives "-1".
  const Case cases[] = {
      {SoundUnchanged, 6, "-1", false},          {SoundMicrophone, 6, "-1", false},
      {SoundPlayback, 6, "-1", false},           {SoundMicrophoneAndPlayback, 6, "3", true},
      {SoundMicrophoneAndPlayback, 5, "-1", false}, {SoundNone, 6, nullptr, false},
      {SoundNone, 5, nullptr, false},
      {SoundMicrophone, 5, "2", false, 2},       {SoundMicrophoneAndPlayback, 5, "2", false, 2},
      {SoundPlayback, 5, "-1", false, 2},        {SoundUnchanged, 5, "-1", false, 2},
      {SoundMicrophone, 6, "-1", false, 2},      {SoundNone, 5, nullptr, false, 2},
  };
  for (const Case& c : cases) {
    bool asked = false;
    const auto input = BuildSoundInput(
        c.choice, c.version,
        [&] {
          asked = true;
          return 3;
        },
        c.chosenCard);
    EXPECT_EQ(asked, c.asksForMicrophone) << "choice " << c.choice << " version " << c.version;
    if (c.expectedDevice == nullptr) {
      EXPECT_FALSE(input.has_value()) << "choice " << c.choice;
      continue;
    }
    // ASSERT ends the test here instead of dereferencing an empty optional, so later rows would
    // not run.
    ASSERT_TRUE(input.has_value()) << "choice " << c.choice;
    EXPECT_EQ(input->FileName, c.expectedDevice) << "choice " << c.choice << " version " << c.version;
    // The options text is the same whatever the choice or version.
    EXPECT_EQ(input->Options, "-f wavecapture -ar 44100 -ac 2 -sample_fmt s16");
  }
}

// Odd sizes are raised by one, never lowered: 641 becomes 642.
TEST(SessionInputs, OddFrameSizesBecomeEven) {
  EXPECT_EQ(EvenFrameSize(641), 642);
  EXPECT_EQ(EvenFrameSize(640), 640);
  EXPECT_EQ(EvenFrameSize(2999), 3000);
}

// 3725 s is 1 h, 2 min (120 s) and 5 s; fields are neither zero-padded nor dropped when zero.
TEST(ElapsedTime, FormatsHoursMinutesSecondsWithoutPadding) {
  EXPECT_EQ(FormatElapsedTime(3725), QStringLiteral("1小时2分5秒"));
  EXPECT_EQ(FormatElapsedTime(5), QStringLiteral("0小时0分5秒"));
  EXPECT_EQ(FormatElapsedTime(65), QStringLiteral("0小时1分5秒"));
  EXPECT_EQ(FormatElapsedTime(0), QStringLiteral("0小时0分0秒"));
}

TEST(ElapsedTime, CountsAcrossTheTickWrap) {
  EXPECT_EQ(ElapsedSeconds(2500, 0), 2u);
  // The start is 4294966796 ms; unsigned 32-bit subtraction from 1500 wraps to 500 + 1500 = 2000
  // ms, so 2 s. The first line shows that 2500 ms truncates to 2.
  EXPECT_EQ(ElapsedSeconds(1500, 0xFFFFFFFFu - 499), 2u);  // 500 ms before the wrap, 1500 after
}

}  // namespace
