// The desktop's idle-inhibit services on the session bus, printing each call they get. The
// arguments choose which are offered: "portal" (org.freedesktop.portal.Inhibit), "screensaver"
// (org.freedesktop.ScreenSaver, also the default), "gnome" (org.gnome.SessionManager).

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QVariantMap>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Each line is flushed at once, so the test process, reading the pipe line by line, sees it as
// soon as the call is made.
void Print(const QString& line) {
  std::puts(qPrintable(line));
  std::fflush(stdout);
}

}  // namespace

class ScreenSaverService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public slots:
  // Only "-" or "reason" is printed, never the reason text itself, so the expected lines stay
  // fixed whatever wording the caller uses.
  uint Inhibit(const QString& application, const QString& reason) {
    Print(QStringLiteral("Inhibit %1 %2").arg(application, reason.isEmpty() ? "-" : "reason"));
    // Cookies count up from 41, so the first release prints "UnInhibit 41" and the next inhibition
    // gets 42.
    return next_cookie_++;
  }
  void UnInhibit(uint cookie) { Print(QStringLiteral("UnInhibit %1").arg(cookie)); }

 private:
  uint next_cookie_ = 41;
};

class GnomeSessionService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

 public slots:
  // Arguments print in call order; application Vexlo, window 0, a reason and flags 8 give
  // "Gnome.Inhibit Vexlo 0 reason 8".
  uint Inhibit(const QString& application, uint window, const QString& reason, uint flags) {
    Print(QStringLiteral("Gnome.Inhibit %1 %2 %3 %4").arg(application).arg(window).arg(reason.isEmpty() ? "-" : "reason").arg(flags));
    return next_cookie_++;
  }
  void Uninhibit(uint cookie) { Print(QStringLiteral("Gnome.Uninhibit %1").arg(cookie)); }

 private:
  // A count of its own starting at 7, apart from the screen saver's.
  uint next_cookie_ = 7;
};

// One inhibition of the portal: it lasts until its request is closed.
class PortalRequest : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

 public:
  explicit PortalRequest(QString path) : path_(std::move(path)) {}

 public slots:
  // Prints only the last path segment, e.g. "r1", then removes the object so the request no longer
  // answers on the bus; the PortalRequest itself stays in requests_.
  void Close() {
    Print(QStringLiteral("Portal.Close %1").arg(path_.section('/', -1)));
    QDBusConnection::sessionBus().unregisterObject(path_);
  }

 private:
  QString path_;
};

class PortalService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

 public slots:
  QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
    // Numbered from the count of requests made so far, so the first is r1 and the second r2;
    // closed requests stay in the vector and still count, so numbers never repeat.
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/fake/r%1").arg(requests_.size() + 1);
    requests_.push_back(std::make_unique<PortalRequest>(path));
    // The request is exported at its own path so the caller can call Close on it there; the vector
    // keeps it alive, because registerObject does not take ownership.
    QDBusConnection::sessionBus().registerObject(path, requests_.back().get(), QDBusConnection::ExportAllSlots);
    Print(QStringLiteral("Portal.Inhibit %1 %2 %3 -> r%4")
              .arg(window.isEmpty() ? "-" : window)
              .arg(flags)
              .arg(options.value("reason").toString().isEmpty() ? "-" : "reason")
              .arg(requests_.size()));
    return QDBusObjectPath(path);
  }

 private:
  std::vector<std::unique_ptr<PortalRequest>> requests_;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList offered = app.arguments().mid(1);
  if (offered.isEmpty()) offered = {"screensaver"};
  QDBusConnection bus = QDBusConnection::sessionBus();
  // These objects stay exported until exec returns, so they must live for the whole of main.
  ScreenSaverService screenSaver;
  GnomeSessionService gnome;
  PortalService portal;
  // A copy of this program killed a moment ago may still own the name on the bus: take it over.
  const auto offer = [&bus](QObject* object, const char* path, const char* service) {
    // The object is exported first and the name requested second; AllowReplacement lets a later
    // copy of this program take the name over in turn.
    return bus.registerObject(path, object, QDBusConnection::ExportAllSlots) &&
           bus.interface()->registerService(service, QDBusConnectionInterface::ReplaceExistingService,
                                            QDBusConnectionInterface::AllowReplacement)
                   .value() == QDBusConnectionInterface::ServiceRegistered;
  };
  // An unknown name, or a path or name that cannot be had, ends the program with 1 before "ready"
  // is printed, which the test sees as a failed start.
  for (const QString& name : offered) {
    const bool registered =
        name == "portal"        ? offer(&portal, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Desktop")
        : name == "gnome"       ? offer(&gnome, "/org/gnome/SessionManager", "org.gnome.SessionManager")
        : name == "screensaver" ? offer(&screenSaver, "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver")
                                : false;
    if (!registered) return 1;
  }
  Print("ready");
  return app.exec();
}

#include "fake_screensaver.moc"
