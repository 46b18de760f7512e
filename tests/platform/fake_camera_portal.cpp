// The desktop's camera portal on the session bus, printing each call it gets. Its arguments
// choose how it answers AccessCamera: "allow MS" sends the user's "allowed" MS milliseconds after
// the call, "leave" takes the question and then leaves the bus without an answer, as a portal
// whose backend fails does.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QTimer>
#include <QVariantMap>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Print(const QString& line) {
  std::puts(qPrintable(line));
  std::fflush(stdout);
}

}  // namespace

class CameraPortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Camera")
  Q_PROPERTY(bool IsCameraPresent READ IsCameraPresent)

 public:
  CameraPortal(bool leave, int answerMillis) : leave_(leave), answerMillis_(answerMillis) {}
  bool IsCameraPresent() const { return true; }

 public slots:
  QDBusObjectPath AccessCamera(const QVariantMap& options) {
    Print("AccessCamera");
    // The request's path as the portal makes it: the caller's unique name and its token.
    const QString sender = message().service().mid(1).replace('.', '_');
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                             .arg(sender, options.value("handle_token").toString());
    if (leave_) {
      QTimer::singleShot(100, [] { std::_Exit(0); });
    } else {
      QTimer::singleShot(answerMillis_, [path] {
        QDBusMessage response = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
        response << 0u << QVariantMap();
        QDBusConnection::sessionBus().send(response);
        Print("Response 0");
      });
    }
    return QDBusObjectPath(path);
  }

  QDBusUnixFileDescriptor OpenPipeWireRemote(const QVariantMap& /*options*/) {
    Print("OpenPipeWireRemote");
    int ends[2];
    if (pipe(ends) != 0) return {};
    QDBusUnixFileDescriptor remote(ends[0]);  // Qt keeps a copy of its own
    close(ends[0]);
    close(ends[1]);
    return remote;
  }

 private:
  bool leave_;
  int answerMillis_;
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments().mid(1);
  const bool leave = arguments.value(0) == "leave";
  CameraPortal portal(leave, arguments.value(1).toInt());
  QDBusConnection bus = QDBusConnection::sessionBus();
  const bool registered =
      bus.registerObject("/org/freedesktop/portal/desktop", &portal,
                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
      bus.interface()->registerService("org.freedesktop.portal.Desktop").value() ==
          QDBusConnectionInterface::ServiceRegistered;
  if (!registered) return 1;
  Print("ready");
  return app.exec();
}

#include "fake_camera_portal.moc"
