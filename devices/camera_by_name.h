#pragma once
// The camera input by name: "video=<friendly name>" as the session writes it for the DirectShow
// input, resolved to what opens that camera on this machine.

#include "encoder/format_registry.h"

#include <string>

// "video4linux2", the node path and the negotiated format, size and rate for a V4L2 camera,
// "vfwcapture" and the capture driver's index for the test camera and a PipeWire camera; an error
// when no camera has that name.
InputRedirect ResolveCameraByName(const InputRequest& request);

// Makes "dshow" the camera by name.
void RegisterCameraByName();
