#include "platform/linux/dbus_screen_saver.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

constexpr const char* kService = "org.freedesktop.ScreenSaver";
constexpr const char* kInterface = "org.freedesktop.ScreenSaver";
// Desktops differ in where they put the object.
constexpr const char* kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};
// A desktop that does not answer within this time is treated as having no screen saver service.
constexpr int kCallTimeoutMs = 3000;

}  // namespace

void DBusScreenSaver::Inhibit() {
  if (cookie_) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  for (const char* path : kPaths) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, kInterface, "Inhibit");
    call << QStringLiteral("Vexlo") << QStringLiteral("视频捕捉中");
    const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      cookie_ = reply.arguments().first().toUInt();
      path_ = QString::fromLatin1(path);
      return;
    }
  }
}

void DBusScreenSaver::UnInhibit() {
  if (!cookie_) return;
  QDBusMessage call = QDBusMessage::createMethodCall(kService, path_, kInterface, "UnInhibit");
  call << *cookie_;
  QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
  cookie_.reset();
}
