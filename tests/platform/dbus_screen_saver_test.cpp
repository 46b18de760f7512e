// The D-Bus backend against a private session bus with a stand-in for the desktop's service.

#include "platform/linux/dbus_screen_saver.h"
#include "tests/platform/qstring_printer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Qt connects to the session bus once per process, so one private bus serves the whole suite.
class DBusScreenSaverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QStandardPaths::findExecutable("dbus-daemon").isEmpty()) return;
    bus_ = new QProcess;
    bus_->start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (bus_->waitForReadyRead(30000))
      qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->readLine().trimmed());
  }
  static void TearDownTestSuite() {
    if (!bus_) return;
    bus_->kill();
    bus_->waitForFinished();
    delete bus_;
    bus_ = nullptr;
  }
  void SetUp() override {
    if (!bus_ || bus_->state() != QProcess::Running) GTEST_SKIP() << "no private session bus";
  }
  void TearDown() override {
    service_.kill();
    service_.waitForFinished();
  }
  void StartService(const QStringList& offered = {"screensaver"}) {
    service_.start(QCoreApplication::applicationDirPath() + "/platform_fake_screensaver", offered);
    ASSERT_TRUE(service_.waitForReadyRead(30000));
    ASSERT_EQ(service_.readLine().trimmed(), QByteArray("ready"));
  }
  QByteArray NextServiceLine() {
    if (!service_.canReadLine()) service_.waitForReadyRead(30000);
    return service_.readLine().trimmed();
  }

  static inline QProcess* bus_ = nullptr;
  QProcess service_;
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
