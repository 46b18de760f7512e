#pragma once
// The encoder component as the application sees it. This header and its library
// (vexlo_engine_api) know nothing of FFmpeg: the work is done by the engine module
// libvexlo_engine.so, which TFFEncoder loads on LoadLibraries and then forwards to.

#include <QImage>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class TFFEncoder;
class IEncoderEngine;

// What the per-frame hook receives: the output frame as a bitmap of the output size.
struct THookInfo {
  QImage Bitmap;          // Format_BGR888 (24 bits) or Format_RGB32 (32 bits), over the worker's buffer
  bool CopyBack = true;   // copy Bitmap back into the frame after the hook returns
  bool StopHook = false;  // set to stop further hook calls of this task
  int TaskIndex = 0;
  int64_t FrameNumber = 0;  // 0-based number of the output frame
  // The output frames this picture fills: more than one when it is repeated to keep the output's
  // frame rate (the hook is not called again for the repeats, which are the same picture).
  int64_t Frames = 1;
  int64_t PTSMillis = 0;    // presentation time of the frame in milliseconds
  // The camera is away: the picture is the last one it gave, repeated while the task waits for
  // it to come back.
  bool CameraAway = false;
  // Set by a hook that tells where it changed the bitmap: only that area is converted back into
  // the frame, the rest keeps the picture as it was. Unset: anywhere.
  std::optional<QRegion> Drawn;
  // Set by a hook that sets every pixel of an area on every frame, whatever the picture (an
  // opaque photo frame): the next bitmap is not filled with the picture there, but holds what
  // the hook left. Unset: no such area, and whatever was kept is filled in again.
  std::optional<QRegion> Covers;
  // Where this bitmap holds what the hook left last time, as it said it covers that area.
  QRegion Kept;
  // Fills the bitmap with the picture in part of Kept: for a hook that covers less than it
  // said, called before it draws anything.
  std::function<void(const QRegion&)> Refresh;
};
using PHookInfo = THookInfo*;
using TVideoHookEvent = std::function<void(TFFEncoder* Sender, PHookInfo AHookInfo)>;
// Why a task ended without being asked to (a write error, a device gone, the end of its input).
struct TTaskEnd {
  std::string Reason;  // the engine's own words, for a log; empty when its input simply ended
  int LostInput = -1;  // the input whose device is gone (0: the task's first); -1 when none
  int WriteErrno = 0;  // the system error number a write failed with (EIO when FFmpeg's own); 0: none
};
using TTaskEndedEvent = std::function<void(TFFEncoder* Sender, int TaskIndex, const TTaskEnd& End)>;

struct TInputOptions {
  std::string FileName;  // taken from AddTask/AddInput's argument when left empty
  std::string Options;   // ffmpeg-style option text written before an input
  // What a camera input is asked for where its option text names no size or rate, as -s and -r
  // would ("1280x720", "1000/40"); empty: the camera's own.
  std::string CameraSize;
  std::string CameraFrameRate;
};

// What a task's picture input really delivers: a camera's mode once it has been asked.
struct TVideoInputMode {
  int Width = 0;
  int Height = 0;
  std::string Format;          // "MJPEG", "H264", or the raw layout ("YUYV", "NV12", "BGR24" ...)
  double FramesPerSecond = 0;  // 0 when the input names no rate
};

struct TOutputOptions {
  std::string FileName;
  std::string Options;   // ffmpeg-style option text written before an output
  bool VideoInputHook = false;
  bool VideoOutputHook = false;
  int VideoHookBitsPixel = 24;  // 24 or 32
};

void InitInputOptions(TInputOptions* options);
void InitOutputOptions(TOutputOptions* options);

class TFFEncoder {
 public:
  TFFEncoder();
  ~TFFEncoder();
  TFFEncoder(const TFFEncoder&) = delete;
  TFFEncoder& operator=(const TFFEncoder&) = delete;

  // Whether the FFmpeg libraries and the engine module are loaded in this process.
  static bool LibrariesLoaded();
  // Loads the seven FFmpeg libraries from `folder` by full path (when the folder is not empty),
  // then the engine module. False on failure, the reason in LastErrorText.
  bool LoadLibraries(const std::string& folder);

  int AddTask(const std::string& inputFileName, const TInputOptions& options);
  int AddInput(int taskIndex, const std::string& inputFileName, const TInputOptions& options);
  int SetOutput(int taskIndex, const std::string& outputFileName, const TOutputOptions& options);
  void RemoveTask(int taskIndex);
  // The picture input of a task that has one; false otherwise.
  bool VideoInputMode(int taskIndex, TVideoInputMode* mode) const;
  void ClearTasks();
  void StartTask(int taskIndex);
  // Asks every task there is to stop; with `wait`, returns once those have ended, serving the
  // calling thread's events meanwhile. A task added during the wait is left running.
  void StopTasks(bool wait);
  bool AnyTaskRunning() const;
  std::string LastErrorText() const;
  // Whether the loaded libraries offer an encoder of this name (false when nothing is loaded).
  bool HasEncoder(const std::string& name) const;

  // Raised on a task's worker thread for every output video frame; assign it before StartTask.
  TVideoHookEvent OnVideoOutputHook;
  // Raised on the task's worker thread when it ends by itself; assign it before StartTask.
  TTaskEndedEvent OnTaskEnded;

 private:
  IEncoderEngine* Engine();

  std::unique_ptr<IEncoderEngine> engine_;
  std::string loadError_;
};

// The engine module's device registrations, each harmless when repeated. False when the module
// is not loaded or does not offer that device.
bool RegisterFrameOutputDevice();
bool RegisterVFWCaptureDevice();
bool RegisterWaveCaptureDevice();
