// Option texts are read as the ffmpeg tool reads them; every text the capture session builds
// must be taken exactly as written, runs of blanks included.

#include "encoder/option_parser.h"

#include <gtest/gtest.h>

namespace {

// Every text must parse; a failure shows the text in quotes together with the parser's error. The
// texts include doubled blanks, blanks at the start and the end, and the empty text.
TEST(OptionParser, EveryTextOfTheCaptureSessionIsAccepted) {
  const char* texts[] = {
      "-f dshow -fpsprobesize 0 -probesize 32 ",
      "-f vfwcapture  -r 1000/40",
      "-f wavecapture -ar 44100 -ac 2 -sample_fmt s16",
      " -f rawrgb ",
      " -c:a libmp3lame ",
      " -c:a libfaac",
      " -c:a aac -strict experimental",
      " -b:a 128k -ar 44100",
      " -s 640x480",
      " -qscale 6 ",
      " -c:v mpeg4  -b:v 320k -r 1000/40",
      "-s 640x480 -r 1000/40",
      " -f rawrgb  -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  -c:v "
      "mpeg4  -b:v 320k -r 1000/40",
      " -c:a libmp3lame  -b:a 128k -ar 44100 -s 640x480 -qscale 6  -b:v 320k -r 1000/40",
      " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -c:v libx264 -preset superfast -crf 26 -g 50 "
      "-pix_fmt yuv420p -r 1000/40",
      "",
  };
  // A fresh ParsedOptions for each text, so nothing taken from one text carries over to the next.
  for (const char* text : texts) {
    ParsedOptions options;
    std::string error;
    EXPECT_TRUE(ParseOptionText(text, &options, &error)) << '"' << text << "\": " << error;
  }
}

// One text mixing options the parser takes into fields with options it only passes on.
TEST(OptionParser, KnownOptionsAreTakenAndTheRestKeptForTheTables) {
  ParsedOptions options;
  std::string error;
  ASSERT_TRUE(ParseOptionText(
      " -f rawrgb  -c:a aac -strict experimental -b:a 128k -ar 44100 -ac 2 -s 640x480 "
      "-qscale 6  -c:v mpeg4  -b:v 320k -r 1000/40 -sample_fmt s16 -t 3 -pix_fmt yuv420p",
      &options, &error))
      << error;
  EXPECT_EQ(options.format, "rawrgb");
  EXPECT_EQ(options.audioCodec, "aac");
  EXPECT_EQ(options.videoCodec, "mpeg4");
  EXPECT_EQ(options.sampleRate, 44100);
  EXPECT_EQ(options.channels, 2);
  ASSERT_TRUE(options.size);
  EXPECT_EQ(*options.size, std::make_pair(640, 480));
  ASSERT_TRUE(options.frameRate);
  // "-r 1000/40" is read as a fraction; av_cmp_q compares values, so 1000/40 equals 25/1 whether
  // or not it was reduced.
  EXPECT_EQ(av_cmp_q(*options.frameRate, AVRational{25, 1}), 0);
  EXPECT_EQ(options.quality, 6.0);
  EXPECT_EQ(options.sampleFormat, AV_SAMPLE_FMT_S16);
  // "-t 3" is read as seconds and kept in microseconds: 3 times 1000000.
  EXPECT_EQ(options.durationMicros, 3000000);
  EXPECT_EQ(options.pixelFormat, AV_PIX_FMT_YUV420P);
  // The options not taken stay in the order written: "-strict" has no stream suffix so it targets
  // Any, "-b:a 128k" becomes name "b" for Audio, and "-b:v 320k" becomes "b" for Video.
  ASSERT_EQ(options.others.size(), 3u);
  EXPECT_EQ(options.others[0].name, "strict");
  EXPECT_EQ(options.others[0].target, OptionTarget::Any);
  EXPECT_EQ(options.others[1].name, "b");
  EXPECT_EQ(options.others[1].value, "128k");
  EXPECT_EQ(options.others[1].target, OptionTarget::Audio);
  EXPECT_EQ(options.others[2].target, OptionTarget::Video);
}

TEST(OptionParser, BadTextsAreRefusedNamingTheOption) {
  struct Case {
    const char* text;
    const char* named;
  };
  // Bad values, "-f" with no value at its end, and "stray", a word that follows no option; each
  // error must name the option or word at fault.
  const Case cases[] = {
      {"-s 0x0", "-s"},       {"-r 0", "-r"},           {"-r abc", "-r"},
      {"-ar -5", "-ar"},      {"-ac two", "-ac"},        {"-sample_fmt s17", "-sample_fmt"},
      {"-qscale x", "-qscale"}, {"-t never", "-t"},      {"-f", "-f"},
      {"-s 640x480 stray", "stray"}, {"-pix_fmt yuv999p", "-pix_fmt"},
  };
  for (const Case& c : cases) {
    ParsedOptions options;
    std::string error;
    EXPECT_FALSE(ParseOptionText(c.text, &options, &error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace
