#pragma once
// The capture devices this machine offers, in a fixed order: the video list is what the
// DirectShow-style listing and the capture drivers enumerate, the audio list is the wave-in
// device order (position N is wave-in device N).

#include <string>
#include <vector>

struct VideoCaptureDevice {
  std::string CardName;   // friendly name ("Vexlo Test Camera" for the test camera), unique
  std::string NodePath;   // "/dev/videoN"; empty for the test camera
  bool IsTestDevice = false;
  std::string BusInfo;    // where the camera is plugged in, whatever its node number
  std::string PipeWireNode;  // node.name of a camera reached through PipeWire; empty for the others
};

// A video node that exists but cannot be opened, and the errno of the attempt.
struct UnopenableVideoNode {
  std::string NodePath;
  int Error = 0;
};

struct AudioCaptureDevice {
  std::string Name;       // friendly name ("Vexlo Test Microphone" for the test microphone)
  // ALSA PCM name: "plughw:CARD=...,DEV=..." for a card, "pulse:DEVICE=..." for a sound
  // server's source; empty for the test microphone
  std::string AlsaName;
  bool IsTestDevice = false;
  std::string MixedAlsaName;  // a second PCM recorded with the first and mixed in; empty for none
};

struct DeviceCatalog {
  std::vector<VideoCaptureDevice> Video;
  std::vector<AudioCaptureDevice> Audio;
  std::vector<UnopenableVideoNode> UnopenableVideo;
  bool CameraPortalRefused = false;  // the desktop's camera portal did not allow its cameras
};

// VEXLO_TEST_DEVICES=1 turns on the test camera and the test microphone, =camera only the
// camera (sound comes from the system), =microphone only the microphone.
bool TestCameraEnabled();
bool TestMicrophoneEnabled();

// The name of the sound server's entry that records the microphone (the default input) mixed
// with the playback (the default output's monitor).
inline constexpr const char* kMicrophoneAndPlaybackName = "Microphone + Stereo Mix";

// What this machine offers: the test devices (when enabled, first) followed by the real V4L2
// cameras (platform/linux/v4l2_camera_listing.h), the PipeWire cameras that are not among them
// (platform/linux/pipewire_camera_listing.h) and the sound inputs. When a sound server
// answers, the sound inputs are its own: first the microphone mixed with the playback, then its
// sources in its order (the cards behind it are busy). Otherwise they are the ALSA cards' capture
// devices.
// A test's simulated machine leaves the PipeWire cameras out unless it asks for them, so that a
// desktop's own cameras never reach a test that did not mean them.
enum class PipeWireCameras { Listed, LeftOut };
class IV4l2System;
DeviceCatalog MachineDeviceCatalog(IV4l2System& v4l2, PipeWireCameras pipeWire = PipeWireCameras::Listed);
