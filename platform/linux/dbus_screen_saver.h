#pragma once
// org.freedesktop.ScreenSaver over the session bus (KDE, GNOME, Xfce and most others offer it).
// Without a session bus or the service, Inhibit and UnInhibit quietly do nothing.

#include "platform/screen_saver.h"

#include <QString>

#include <cstdint>
#include <optional>

class DBusScreenSaver : public IScreenSaverBackend {
 public:
  void Inhibit() override;
  void UnInhibit() override;

 private:
  std::optional<uint32_t> cookie_;
  QString path_;  // the object path that answered Inhibit
};
