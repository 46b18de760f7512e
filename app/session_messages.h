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

// What a finished recording holds, as the session saw it being recorded.
struct RecordedContents {
  bool picture = true;       // at least one picture frame went into the file
  bool soundTrack = false;   // the recording had a sound input
  bool sound = false;        // its sound rose above the silence floor at some time
  // Neither a picture nor any sound: nothing worth keeping.
  bool Empty() const { return !picture && !(soundTrack && sound); }
};

// "录像结束,共录制LENGTH,保存为 FILE", with what the file lacks and the camera's absences next to the
// length; for an empty recording it says the file was removed and names it.
QString RecordingEndText(const QString& length, const QString& file, const RecordedContents& contents,
                         const QString& cameraGaps);
// The status bar's warnings about the input a recording hears, with its description.
QString MutedInputText(const QString& description);
QString ZeroVolumeInputText(const QString& description);
QString SilentInputText(const QString& description);
// "其中摄像头断开 N 次，共 M 秒" for a recording whose camera was away; empty when it never was.
QString CameraGapsText(int gaps, int64_t millis);
