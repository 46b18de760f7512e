// The D-Bus backend against a private session bus with a stand-in for the desktop's service.

#include "platform/linux/dbus_screen_saver.h"
#include "tests/platform/private_session_bus.h"
#include "tests/platform/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

class DBusScreenSaverTest : public PrivateSessionBusTest {
 protected:
  void StartService(const QStringList& offered = {"screensaver"}) {
    PrivateSessionBusTest::StartService("platform_fake_screensaver", offered);
  }
};

TEST_F(DBusScreenSaverTest, InhibitsAndReleasesWithTheDesktopsCookie) {
  StartService();
  DBusScreenSaver backend;
  backend.Inhibit();
  EXPECT_EQ(NextServiceLine(), QByteArray("Inhibit Vexlo reason"));
  backend.Inhibit();  // already inhibited: no second inhibition to leak
  backend.UnInhibit();
  EXPECT_EQ(NextServiceLine(), QByteArray("UnInhibit 41"));
  backend.UnInhibit();  // nothing left to release
  backend.Inhibit();
  EXPECT_EQ(NextServiceLine(), QByteArray("Inhibit Vexlo reason"));
  backend.UnInhibit();
  EXPECT_EQ(NextServiceLine(), QByteArray("UnInhibit 42"));
}

TEST_F(DBusScreenSaverTest, ABusWithoutTheServiceIsQuietlyIgnored) {
  DBusScreenSaver backend;
  backend.Inhibit();
  backend.UnInhibit();
  StartService();  // a service that appears later is used from then on
  backend.Inhibit();
  EXPECT_EQ(NextServiceLine(), QByteArray("Inhibit Vexlo reason"));
}

// Each desktop offers some of the ways; the first of portal, screen saver and GNOME's session
// manager that is there holds the inhibition, and the release goes to that one.
TEST_F(DBusScreenSaverTest, TheFirstWayTheDesktopOffersHoldsTheInhibitionAndReleasesIt) {
  struct Desktop {
    QStringList offered;
    QString heldBy;
    QByteArray inhibit, release;
  };
  const Desktop desktops[] = {
      {{"portal", "screensaver", "gnome"}, "org.freedesktop.portal.Desktop", "Portal.Inhibit - 8 reason -> r1", "Portal.Close r1"},
      {{"gnome", "screensaver"}, "org.freedesktop.ScreenSaver", "Inhibit Vexlo reason", "UnInhibit 41"},
      {{"gnome"}, "org.gnome.SessionManager", "Gnome.Inhibit Vexlo 0 reason 8", "Gnome.Uninhibit 7"},
  };
  for (const Desktop& desktop : desktops) {
    SCOPED_TRACE(desktop.offered.join(' ').toStdString());
    StartService(desktop.offered);
    DBusScreenSaver backend;
    backend.Inhibit();
    EXPECT_EQ(NextServiceLine(), desktop.inhibit);
    EXPECT_EQ(backend.HeldBy(), desktop.heldBy);
    backend.UnInhibit();
    EXPECT_EQ(NextServiceLine(), desktop.release);
    EXPECT_EQ(backend.HeldBy(), QString());
    service_.kill();
    service_.waitForFinished();
  }
}

// Meaningful when run in a process of its own, as CTest runs each test.
TEST(DBusScreenSaverWithoutBus, DoesNothing) {
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vexlo-bus");
  DBusScreenSaver backend;
  backend.Inhibit();
  backend.UnInhibit();
  SUCCEED();
}

}  // namespace
