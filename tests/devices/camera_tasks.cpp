/*
 * Adds a camera task to an encoder, then a sound input to that task, each from options that
 * InitInputOptions starts afresh.
 */
#include "tests/devices/camera_tasks.h"

int AddCameraTask(TFFEncoder& encoder, bool byName, const std::string& cameraName, const std::string& size,
                  const std::string& rate) {
  TInputOptions video;
  InitInputOptions(&video);
  // The capture-driver path also writes the rate into its options, while the by-name path asks
  // dshow for the smallest probe instead.
  video.Options = byName ? "-f dshow -fpsprobesize 0 -probesize 32 " : "-f vfwcapture  -r " + rate;
  video.CameraSize = size;
  video.CameraFrameRate = rate;
  return encoder.AddTask(byName ? "video=" + cameraName : "0", video);
}

int AddDefaultSoundInput(TFFEncoder& encoder, int task) {
  TInputOptions sound;
  InitInputOptions(&sound);
  sound.Options = "-f wavecapture -ar 44100 -ac 2 -sample_fmt s16";
  return encoder.AddInput(task, "-1", sound);
}
