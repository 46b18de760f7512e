#pragma once
// Engine tasks that read a camera and the microphone as a capture session opens them: the camera
// through its capture driver ("0") or by its name, asked for a frame size and rate.

#include "encoder/ffencoder.h"

#include <string>

// The task's number, or -1 when the engine refuses it (its LastErrorText says why). `rate` is a
// frame rate as the options write it: "30", "1000/33".
int AddCameraTask(TFFEncoder& encoder, bool byName, const std::string& cameraName, const std::string& size,
                  const std::string& rate);

// The default sound input beside the camera, as a session records the microphone; negative when
// the engine refuses it.
int AddDefaultSoundInput(TFFEncoder& encoder, int task);
