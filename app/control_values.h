#pragma once
// The one place that reads the main window's controls into typed values: the settings a
// connect works from, and the values the frame hook draws with. Everything behind the window
// works from these records, never from the widgets.

#include "app/hook_snapshot.h"

#include <QString>

class TF_main;

// The containers of "cb_file", in the order of its list.
enum class RecordingContainer { Mp4, Avi, Flv, Swf };

// The items of "cb_codec" ("视频编码"), in the order of its list.
enum class VideoCodecChoice { Mpeg4, H264 };

// The container's file extension, lower case without the dot.
QString ContainerExtension(RecordingContainer container);

struct SessionSettings {
  QString RecordingFileBase;  // the recording's path without "." and extension
  RecordingContainer Container = RecordingContainer::Mp4;
  int Width = 640;            // frame size, already raised to even numbers
  int Height = 480;
  int FrameDelay = 40;        // milliseconds per frame
  bool UseVfw = false;        // the camera through the capture driver instead of the device list
  bool HighQuality = false;   // the hook works on 32-bit pictures
  int SoundChoice = 0;        // the item of "音源控制"
  bool PictureWatermark = false;  // "图片水印" is switched on
  QString WatermarkFile;
  QString PictureNumber;      // the next still picture's number as typed
  VideoCodecChoice VideoCodec = VideoCodecChoice::Mpeg4;  // of an mp4, avi or flv recording
};

// The recording file: the base, ".", the container's extension.
QString RecordingFileName(const SessionSettings& settings);

SessionSettings ReadSessionSettings(const TF_main& window);

// Every control value the hook reads; the session adds what is not a control.
HookSnapshot ReadHookControls(const TF_main& window);
