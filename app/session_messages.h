#pragma once
// The user's words for a session that could not start or that ended by itself: which device and
// what went wrong, never the engine's, FFmpeg's or the operating system's own texts (those go to
// the log).

#include <QString>

#include <cstdint>

// The devices of a session as the user knows them.
struct SessionDeviceNames {
  QString camera;  // the camera's friendly name
  QString sound;   // the sound input's name; empty for the default recording device
};

// "摄像头 'NAME' 已断开" for the task's first input (the camera), the sound input's words for the
// second; empty for any other input.
QString DeviceLostText(const SessionDeviceNames& devices, int lostInput);
// "摄像头 'NAME' 无法打开" ("没有找到摄像头" without one), and the same words for the sound input.
QString CameraOpenFailureText(const SessionDeviceNames& devices);
QString SoundOpenFailureText(const SessionDeviceNames& devices);
// Why a recording could not be written, from the system error number ("磁盘空间已满" ...).
QString WriteFailureText(int errnoValue);
// "其中摄像头断开 N 次，共 M 秒" for a recording whose camera was away; empty when it never was.
QString CameraGapsText(int gaps, int64_t millis);
