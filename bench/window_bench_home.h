#pragma once
// Where a bench of the whole window runs: with the test devices, offscreen unless a display is
// asked for, and in a home folder of its own that holds the settings, the recordings and the
// stills. Message boxes go to stderr, so that nothing waits for a click. Made before the
// QApplication; the engine is loaded after it.

#include "app/message_box.h"
#include "app/window_services.h"
#include "encoder/ffencoder.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

class WindowBenchHome {
 public:
  WindowBenchHome() {
    qputenv("VEXLO_TEST_DEVICES", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HOME", QFile::encodeName(home_.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(".config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath(".local/share")));
  }

  QString Path() const { return home_.path(); }
  QString FilePath(const QString& name) const { return home_.filePath(name); }

  // A bench carries no libraries to deploy: the engine binds to the installed FFmpeg. False,
  // with the reason on stderr, when it cannot.
  static bool LoadEngine() {
    TFFEncoder loader;
    if (loader.LoadLibraries("")) return true;
    std::fprintf(stderr, "%s\n", loader.LastErrorText().c_str());
    return false;
  }

 private:
  QTemporaryDir home_;
  const WindowServices services_{
      .ShowMessageBox = [](const MessageBoxRequest& request) { std::fprintf(stderr, "message: %s\n", qPrintable(request.text)); },
      .SettingsFolder = home_.path()};
  const ScopedWindowServices installed_{services_};
};
