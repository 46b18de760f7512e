#pragma once
// Shared helpers of the engine tests: running tasks from option texts and reading back what a
// recording holds by decoding it.

#include "encoder/ffencoder.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The generated inputs every recording test uses; lavfi runs faster than real time, so the
// picture's -t bounds the recording.
inline const std::string kTestPicture = "testsrc2=size=640x480:rate=25";
inline const std::string kTestSound = "sine=frequency=440:sample_rate=44100";

// The output texts the capture session writes for 640 x 480 at 40 ms a frame when "H.264" is
// chosen: mp4 and flv alike, avi without reordered pictures.
inline const std::string kH264RecordingOptions =
    " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -c:v libx264 -preset superfast -crf 26 -g 50 "
    "-pix_fmt yuv420p -r 1000/40";
inline const std::string kH264AviRecordingOptions =
    " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -c:v libx264 -preset superfast -crf 26 -g 50 "
    "-bf 0 -pix_fmt yuv420p -r 1000/40";

struct StreamFacts {
  std::string codec;
  int width = 0;
  int height = 0;
  double frameRate = 0;
  double startSeconds = 0;
  double durationSeconds = 0;  // of the decoded frames: last end minus first start
  int64_t frames = 0;
  int sampleRate = 0;
  // Sound only: the longest quiet stretch between the first and the last audible sample, as a
  // gap in a continuous tone shows up (float sample formats; 0 otherwise).
  double longestGapSeconds = 0;
};

struct RecordingFacts {
  std::optional<StreamFacts> video;
  std::optional<StreamFacts> audio;
};

// Decodes every frame of the file; nullopt when it cannot be opened.
std::optional<RecordingFacts> ReadRecording(const std::filesystem::path& file);

// The names of the top-level boxes of an mp4 file, in file order.
std::vector<std::string> Mp4TopLevelBoxes(const std::filesystem::path& file);

// The picture of the decoded frame number `index` as a 24-bit bitmap (null when missing).
QImage DecodedPicture(const std::filesystem::path& file, int index);

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Waits (serving nothing) until no task of the encoder runs; false after `seconds`.
bool WaitUntilIdle(TFFEncoder& encoder, double seconds);

// A task with the generated picture (for `seconds`, 0 without end) and sound; its index or
// negative.
int AddTestInputs(TFFEncoder& encoder, double seconds, const std::string& picture = kTestPicture);

// Starts the task, waits until the hook has seen `frames` frames (two minutes at most), stops
// it as the capture session does and returns how many frames the hook saw.
int RunUntilFrames(TFFEncoder& encoder, int task, int frames);

// Sets the output as the capture session does for a preview: " -f rawrgb ..." at that size into
// the adapter named `adapterName`. SetOutput's result.
int SetPreviewOutput(TFFEncoder& encoder, int task, const std::string& adapterName,
                     const std::string& size = "320x240");

// Records `seconds` of the generated picture and sound into `file` to the end; a fatal failure
// of the test when the output cannot be set up or the recording does not end.
void RecordGenerated(const std::filesystem::path& file, const std::string& outputOptions, double seconds);

// Adds picture (-t seconds) and sound and sets the output; the task index, or negative.
int SetUpRecording(TFFEncoder& encoder, const std::string& outputFile,
                   const std::string& outputOptions, double seconds, int hookBits = 24);
