// A later start's request brings a minimised window back and hands on the activation token.

#include "app/window_activation.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(WindowActivation, AMinimisedWindowComesBackShownWithTheStartsToken) {
  qunsetenv("XDG_ACTIVATION_TOKEN");
  QWidget window;
  window.show();
  window.setWindowState(Qt::WindowMinimized | Qt::WindowMaximized);
  BringWindowForward(&window, QStringLiteral("token-of-the-later-start"));
  EXPECT_FALSE(window.isMinimized());
  EXPECT_TRUE(window.windowState() & Qt::WindowMaximized) << "the size the user gave it is kept";
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(qgetenv("XDG_ACTIVATION_TOKEN"), QByteArray("token-of-the-later-start"));

  // Without a token, none is made up.
  qunsetenv("XDG_ACTIVATION_TOKEN");
  window.hide();
  BringWindowForward(&window, QString());
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
}

}  // namespace
