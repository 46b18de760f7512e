/*
 * Takes the screen-saver inhibition from the first of three session-bus services that answers: the
 * desktop portal, then org.freedesktop.ScreenSaver at two object paths, then GNOME's session
 * manager. It records in held_ the service, object, interface, method and arguments that give the
 * inhibition back. UnInhibit replays that recorded call and clears held_, so a later Inhibit
 * searches afresh. Every call blocks for at most kCallTimeoutMs.
 */
#include "platform/linux/dbus_screen_saver.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace {

// A desktop that does not answer within this time is treated as not offering that way.
constexpr int kCallTimeoutMs = 3000;
// The reason shown by the desktop for each inhibition; kApplication is the name given to the two
// inhibitors that ask for one.
const QString kReason = QStringLiteral("视频捕捉中");
const QString kApplication = QStringLiteral("Vexlo");

// Blocking call on the session bus: an error reply or a timeout comes back as a message whose type
// is not ReplyMessage, which Answered then rejects.
QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, kCallTimeoutMs);
}

// A reply counts only when it is a real reply with at least one argument, because each inhibitor's
// first argument is read as its handle or cookie.
bool Answered(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

}  // namespace

void DBusScreenSaver::Inhibit() {
  // A held inhibition makes a second Inhibit do nothing, so repeated calls never stack inhibitions
  // that one UnInhibit could not release.
  if (held_ || !QDBusConnection::sessionBus().isConnected()) return;

  // The portal: flag 8 is "idle"; the inhibition lasts until its request handle is closed.
  const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
  QDBusMessage reply = Call(portal, QStringLiteral("/org/freedesktop/portal/desktop"),
                            QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"),
                            {QString(), 8u, QVariantMap{{QStringLiteral("reason"), kReason}}});
  if (Answered(reply)) {
    // The portal answers with a request object path, and closing that object ends the inhibition,
    // so the path is recorded as the object to call Close on, with no arguments.
    const QString handle = reply.arguments().first().value<QDBusObjectPath>().path();
    if (!handle.isEmpty()) {
      held_ = Held{portal, handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Close"), {}};
      return;
    }
  }

  // Desktops differ in where they put the screen saver's object.
  const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
  for (const QString& path : {QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("/ScreenSaver")}) {
    reply = Call(screenSaver, path, screenSaver, QStringLiteral("Inhibit"), {kApplication, kReason});
    if (Answered(reply)) {
      // The cookie that Inhibit returned is the argument UnInhibit hands back.
      held_ = Held{screenSaver, path, screenSaver, QStringLiteral("UnInhibit"), {reply.arguments().first().toUInt()}};
      return;
    }
  }

  // GNOME's session manager: no window (0), flag 8 is "idle".
  const QString session = QStringLiteral("org.gnome.SessionManager");
  reply = Call(session, QStringLiteral("/org/gnome/SessionManager"), session, QStringLiteral("Inhibit"),
               {kApplication, 0u, kReason, 8u});
  if (Answered(reply)) {
    held_ = Held{session, QStringLiteral("/org/gnome/SessionManager"), session, QStringLiteral("Uninhibit"),
                 {reply.arguments().first().toUInt()}};
  }
}

void DBusScreenSaver::UnInhibit() {
  if (!held_) return;
  // The release's reply is not checked: the hold is forgotten whether or not the call succeeded.
  Call(held_->service, held_->path, held_->interface, held_->releaseMethod, held_->releaseArguments);
  held_.reset();
}

QString DBusScreenSaver::HeldBy() const { return held_ ? held_->service : QString(); }
