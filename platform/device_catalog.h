#pragma once
// The capture devices this machine offers, in a fixed order: the video list is what the
// DirectShow-style listing and the capture drivers enumerate, the audio list is the wave-in
// device order (position N is wave-in device N).

#include <optional>
#include <string>
#include <vector>

struct VideoCaptureDevice {
  std::string CardName;   // friendly name ("Vexlo Test Camera" for the test camera)
  std::string NodePath;   // "/dev/videoN"; empty for the test camera
  bool IsTestDevice = false;
};

struct AudioCaptureDevice {
  std::string Name;       // friendly name ("Vexlo Test Microphone" for the test microphone)
  std::string AlsaName;   // ALSA PCM name ("plughw:CARD=...,DEV=..."); empty for the test microphone
  bool IsTestDevice = false;
};

struct DeviceCatalog {
  std::vector<VideoCaptureDevice> Video;
  std::vector<AudioCaptureDevice> Audio;
};

// True when VEXLO_TEST_DEVICES=1 is in the environment.
bool TestDevicesEnabled();

// The current catalog: the scripted one when set, else the test devices (when enabled, first)
// followed by the real V4L2 capture nodes and ALSA capture devices.
DeviceCatalog CurrentDeviceCatalog();

// Tests replace what the machine offers with a scripted catalog; nullopt returns to the real one.
void SetScriptedDeviceCatalog(std::optional<DeviceCatalog> catalog);
