// A desktop's org.freedesktop.ScreenSaver service on the session bus, printing each call it gets.

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

class ScreenSaverService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public slots:
  uint Inhibit(const QString& application, const QString& reason) {
    std::printf("Inhibit %s %s\n", qPrintable(application), reason.isEmpty() ? "-" : "reason");
    std::fflush(stdout);
    return next_cookie_++;
  }
  void UnInhibit(uint cookie) {
    std::printf("UnInhibit %u\n", cookie);
    std::fflush(stdout);
  }

 private:
  uint next_cookie_ = 41;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ScreenSaverService service;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject("/org/freedesktop/ScreenSaver", &service, QDBusConnection::ExportAllSlots) ||
      !bus.registerService("org.freedesktop.ScreenSaver"))
    return 1;
  std::puts("ready");
  std::fflush(stdout);
  return app.exec();
}

#include "fake_screensaver.moc"
