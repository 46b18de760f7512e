// The program as its entry routine runs it, with the test devices and the settings in a folder
// of the test's choosing. Arguments: the settings folder, then "record" to start a recording
// as soon as the preview runs (printing "recording" once it does, and typing a new picture
// folder "~/typed by the user/" as a user would) or "preview" to stay in the preview. Every
// change of the status bar is printed as "status: " and the text.
#include "app/application.h"
#include "app/exit_signals.h"
#include "app/main_window.h"
#include "app/window_services.h"
#include "encoder/ffencoder.h"
#include "util/module_lifecycle.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  TApplication application(argc, argv);
  FileHelpersModule fileHelpers;
  WindowServices services;
  services.SettingsFolder = QString::fromLocal8Bit(argv[1]);
  const ScopedWindowServices installed(services);
  const bool record = QByteArray(argv[2]) == "record";
  // This program carries no libraries to deploy: the engine binds to the installed FFmpeg.
  TFFEncoder loader;
  if (!loader.LoadLibraries("")) return 3;
  int result = 0;
  {
    TF_main window;
    ExitSignals exitSignals([&window] { window.CloseWithoutDisplay(); });
    QTimer watcher;
    QString lastStatus;
    bool connected = false;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      if (window.StatusText() != lastStatus) {
        lastStatus = window.StatusText();
        std::printf("status: %s\n", qPrintable(lastStatus));
      }
      if (!connected && window.B_avi_start->isEnabled()) {
        connected = true;
        // How the start-up placed the window, for the platforms where the program cannot move it.
        std::printf("connected in a %s window\n", window.isMaximized() ? "maximised" : "placed");
        if (record) {
          window.B_avi_start->click();
          window.E_bmp->setText(QDir::homePath() + QStringLiteral("/typed by the user/"));
          std::printf("recording\n");
        }
      }
      std::fflush(stdout);
    });
    watcher.start(20);
    window.show();
    result = application.exec();
    watcher.stop();
    window.close();
  }
  return result;
}
