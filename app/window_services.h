#pragma once
// What the window asks of the desktop beyond its widgets: the project's page opened, a picture
// file chosen, a message box shown, and the folder of the settings. The program uses the
// desktop's own; a test installs a bundle of its own for a scope, so that nothing waits for a
// click and nothing is written beside the program.

#include <QString>

#include <functional>
#include <optional>

class QUrl;
class QWidget;
struct MessageBoxRequest;

// An empty member leaves the desktop's own in its place.
struct WindowServices {
  // Opens the page (the desktop's URL handler; never a shell).
  std::function<void(const QUrl&)> OpenUrl;
  // Answers the chosen file, or nothing when the user cancels (Qt's file dialog).
  std::function<std::optional<QString>(QWidget* owner)> ChoosePicture;
  // Returns once the box is closed (a QMessageBox).
  std::function<void(const MessageBoxRequest&)> ShowMessageBox;
  // The settings file's folder (AppFolder()).
  QString SettingsFolder;
};

// The bundle installed now, else the desktop's own (all members empty).
const WindowServices& WindowServicesInUse();

// Installs a bundle while it lives and puts back the one before. Its members may be changed on
// the window's thread while it is installed.
class ScopedWindowServices {
 public:
  explicit ScopedWindowServices(const WindowServices& services);
  ~ScopedWindowServices();
  ScopedWindowServices(const ScopedWindowServices&) = delete;
  ScopedWindowServices& operator=(const ScopedWindowServices&) = delete;

 private:
  const WindowServices* previous_;
};
