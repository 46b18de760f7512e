#pragma once
// One task: its inputs, its output and, once started, a worker thread (decode, hook, encode,
// write) fed by one reader thread per input.

#include "encoder/audio_stage.h"
#include "encoder/camera_return.h"
#include "encoder/encoder_engine.h"
#include "encoder/input_queues.h"
#include "encoder/input_source.h"
#include "encoder/output_sink.h"
#include "encoder/stream_decoder.h"
#include "encoder/video_stage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// How a task tells its engine that its worker has ended, why when it failed, and whether it
// ended by itself rather than because it was asked to stop.
using TaskEndedCallback = std::function<void(const TTaskEnd& end, bool byItself)>;

class SessionTask {
 public:
  SessionTask(int index, const TEngineHook* hook, std::mutex* hookMutex, TaskEndedCallback ended);
  ~SessionTask();
  SessionTask(const SessionTask&) = delete;
  SessionTask& operator=(const SessionTask&) = delete;

  bool AddInput(const std::string& fileName, const TInputOptions& options, std::string* error);
  // What the picture's input delivers; false when the task has none.
  bool VideoInputMode(TVideoInputMode* mode) const;
  bool SetOutput(const std::string& fileName, const TOutputOptions& options, std::string* error);
  bool Start(std::string* error);
  // Asks the task to stop from outside; it then does not count as ending by itself. The picture
  // stops at once; the sound goes on until it has reached the picture's end (for a moment at
  // most), so that both end together and no sound heard before the last picture is lost.
  void RequestStop();
  bool Running() const { return started_ && !ended_; }
  // Waits for the worker (after RequestStop or its own end).
  void Join();

 private:
  // Where one input's timestamps fall on the task's clock.
  struct InputClock {
    bool started = false;
    int64_t firstMicros = 0;   // the input's first timestamp
    int64_t offsetMicros = 0;  // when that first packet was captured, for a live input
    int64_t ToTask(int64_t micros) const { return micros - firstMicros + offsetMicros; }
  };
  struct Input {
    std::unique_ptr<InputSource> source;
    InputClock clock;
    std::unique_ptr<StreamDecoder> videoDecoder;
    std::unique_ptr<StreamDecoder> audioDecoder;
    // A camera that can be waited for when it is lost, and opened again (picture-only inputs).
    std::optional<CameraReturn> cameraReturn;
    int videoStream = -1;  // the source's picture stream, the same in a camera opened again
    std::string description;  // the source's, kept while a lost camera's source is closed
  };

  bool OpenOutput(const std::string& fileName, const TOutputOptions& options, std::string* error);
  // Opens the decoder of the input stream that feeds the output's picture or sound.
  const AVStream* OpenDecoder(bool video, std::string* error);
  bool OpenVideoPath(const AVCodec* codec, const ParsedOptions& parsed,
                     const TOutputOptions& options, AVDictionary** codecOptions,
                     std::string* error);
  bool OpenAudioPath(const AVCodec* codec, const ParsedOptions& parsed,
                     AVDictionary** codecOptions, std::string* error);
  void DiscardOutput();
  // Ends the work: the inputs are interrupted and the queues woken.
  void StopWorking();
  // The picture's input has ended: the sound ends where the picture ended.
  void EndSoundWithPicture(std::chrono::steady_clock::time_point* soundDeadline);
  void RunReader(int input);
  // The picture's camera is lost: waits for it to come back and puts it in place of the lost
  // one. False when the task stops first, or gives up on a camera without sound to keep.
  bool WaitForCamera(Input& input);
  // Places a camera opened again on the task's clock: its first packet where it arrived.
  void ContinueTimeline(Input& input, const AVStream& stream, AVPacket* packet);
  void RunWorker();
  // Decodes a packet of the input's picture or sound (null: drains that decoder).
  int Decode(Input& input, bool video, const AVPacket* packet);
  int DrainInput(Input& input);
  // Now on the task's clock.
  int64_t TaskMicros() const;
  int64_t FrameTime(const Input& input, const AVFrame* frame, AVRational timeBase) const;

  const int index_;
  const TEngineHook* hook_;
  std::mutex* hookMutex_;
  TaskEndedCallback endedCallback_;

  std::vector<Input> inputs_;
  // The worker closes the sources while a stop may interrupt them, and the picture's reader
  // replaces a lost camera's.
  mutable std::mutex sourcesMutex_;
  std::unique_ptr<OutputSink> sink_;
  std::string outputFile_;
  std::unique_ptr<VideoStage> video_;
  std::unique_ptr<AudioStage> audio_;
  // Per input: a live input whose reading ended while nobody stopped the task, a device that is
  // gone. Written by the input's reader before it queues its end.
  std::vector<char> inputLost_;
  int videoInput_ = -1;
  int audioInput_ = -1;
  // Picture and sound come from inputs of their own, so a stop can end the picture first.
  bool soundFollowsPicture_ = false;

  std::unique_ptr<InputQueues> queues_;
  std::chrono::steady_clock::time_point startTime_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> askedToStop_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> ended_{false};
  // Set by the picture's reader while its camera is away, cleared before the first packet of
  // the camera back.
  std::atomic<bool> cameraAway_{false};
  // Added to the timestamps of a camera opened again (reader thread), so its timeline goes on.
  int64_t reopenedShiftMicros_ = 0;
  bool reopened_ = false;
  // Where a stop was asked for on the task's clock.
  std::atomic<int64_t> stopAtMicros_{std::numeric_limits<int64_t>::max()};
  bool rebaseNextPacket_ = false;
  AVRational pictureTimeBase_{1, 1000000};  // the first camera's, which the decoder keeps
  std::thread worker_;
  std::vector<std::thread> readers_;
};
