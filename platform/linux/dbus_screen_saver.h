#pragma once
// Keeps the screen awake through the session bus, asking in turn: the desktop portal's idle
// inhibitor (org.freedesktop.portal.Inhibit: GNOME, KDE and sandboxed installs on Wayland), then
// org.freedesktop.ScreenSaver (KDE, Xfce and most X11 desktops), then GNOME's session manager.
// The first that answers holds the inhibition and is the one released. Without a session bus or
// any of them, Inhibit and UnInhibit quietly do nothing.

#include "platform/screen_saver.h"

#include <QString>
#include <QVariantList>

#include <optional>

class DBusScreenSaver : public IScreenSaverBackend {
 public:
  void Inhibit() override;
  void UnInhibit() override;

  // The service that holds the inhibition, for the log and the tests; empty when none does.
  QString HeldBy() const;

 private:
  // Who took the inhibition and the call that gives it back.
  struct Held {
    QString service;
    QString path;  // the object that took it (the portal: the request handle to close)
    QString interface;
    QString releaseMethod;
    QVariantList releaseArguments;  // the cookie, where there is one
  };
  std::optional<Held> held_;
};
