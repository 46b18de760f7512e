#pragma once
// The camera's modes as the window shows them: the choices of "摄像头分辨率" and the mode a
// session's camera really runs in, which the status bar tells.

#include "platform/camera_modes.h"

#include <QString>

#include <string>
#include <vector>

// "1920x1080 MJPEG 30帧/秒"; without the rate when the camera names none.
QString CameraModeText(int width, int height, const std::string& format, double framesPerSecond);

// The "每帧延时" (milliseconds a frame) that asks for this rate; 0 for no rate.
int FrameDelayForRate(double framesPerSecond);

// The modes of the camera a session opens, the first of the device list; empty without one.
std::vector<CameraModeOffer> SessionCameraModes();
