#pragma once
// The ffmpeg-style option texts and input names of a capture session, built from the window's
// settings. Pure functions: the window's values come in as a small record.

#include <functional>
#include <optional>
#include <string>

// What the output option text depends on.
struct OutputOptionSettings {
  bool Recording = false;
  std::string Extension;  // of the output file, lower case with its dot; empty for a preview
  std::string Width;      // frame width text, e.g. "640"
  std::string Height;
  std::string Delay;      // milliseconds per frame, e.g. "40"
  bool HasLibfaac = false;
  bool HighQuality = false;  // "高画质": a finer quantiser for the picture
  bool H264 = false;      // H.264 video (libx264) for an mp4, avi or flv recording; swf keeps its own
};

std::string BuildOutputOptionText(const OutputOptionSettings& settings);

// One input of a session: the name passed to AddTask/AddInput and its option text.
struct SessionInput {
  std::string FileName;
  std::string Options;
};

// The video input: the first capture driver through "vfwcapture", or the DirectShow-style
// device "video=<name>" (which carries no frame rate of its own).
SessionInput BuildVideoInput(bool useVfw, const std::string& delay, const std::string& dshowDeviceName);

// Sound choices of the "音源控制" group.
enum SoundChoice { SoundUnchanged = 0, SoundMicrophone = 1, SoundPlayback = 2, SoundMicrophoneAndPlayback = 3, SoundNone = 4 };

// The sound input, or nothing for "不录制声音". The default wave-in device (-1) is used unless
// both microphone and playback are recorded on an endpoint-based audio system (version above 5),
// where the microphone's own device is opened; findMicrophoneIndex is called only then. Without
// a sound server (version 5 and below) the microphone choices record the capture card picked in
// "录音设备" (`chosenCard`, -1 for the default).
std::optional<SessionInput> BuildSoundInput(int soundChoice, int audioSystemVersion,
                                            const std::function<int()>& findMicrophoneIndex, int chosenCard = -1);

// Frame sizes must be even for the encoders: an odd size is raised by one.
int EvenFrameSize(int size);
