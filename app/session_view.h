#pragma once
// What a capture session needs from the window it runs behind: the control values it works
// from, and the few things it shows. Called on the window's thread only.

#include "app/control_values.h"
#include "platform/camera_modes.h"

#include <QImage>
#include <QString>

#include <vector>

// Which of the five session buttons are enabled; none while a session is being started or
// stopped.
enum class SessionButtonState { Idle, Previewing, Recording, Busy };

class SessionView {
 public:
  virtual SessionSettings SessionControls() const = 0;
  virtual HookSnapshot HookControls() const = 0;

  // The frame size a session runs at, which may differ from what was typed.
  virtual void ShowFrameSize(int width, int height) = 0;
  // The modes the session's camera offers, for the user to choose the frame size from.
  virtual void ShowCameraModes(const std::vector<CameraModeOffer>& modes) = 0;
  virtual void SetSessionButtons(SessionButtonState state) = 0;
  // The status bar's main line, and the idle text it falls back to between sessions.
  virtual void SetStatusText(const QString& text) = 0;
  virtual QString IdleStatusText() const = 0;
  // The line that tells how long the device has been connected.
  virtual void SetConnectionText(const QString& text) = 0;
  // The loaded FFmpeg libraries have no libx264: "H.264" is no longer offered.
  virtual void WithdrawH264Choice() = 0;
  virtual void SetPreviewPicture(const QImage& picture) = 0;
  virtual void SetPictureNumber(const QString& number) = 0;
  virtual void ShowMessage(const QString& text, const QString& title, bool topmost) = 0;
  // A session operation has ended; what waited for it (closing the window) may go on.
  virtual void SessionOperationEnded() = 0;

 protected:
  ~SessionView() = default;
};
