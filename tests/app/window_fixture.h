/*
 * Gives each test a temporary settings folder, a simulated platform with one scripted camera, and
 * window services that record message boxes in messages_ instead of showing them. StartWindow
 * creates a shown main window and waits for its start-up timer to stop. Each window is kept in
 * windows_ until TearDown. Stored reads one key back from the INI settings file that the windows
 * write.
 */
#pragma once
// A main window on a simulated machine with a scripted device list, over a temporary settings
// folder, its message boxes recorded.

#include "app/main_window.h"
#include "app/message_box.h"
#include "app/settings_file.h"
#include "app/window_services.h"
#include "platform/device_catalog.h"
#include "tests/modal_dialogs.h"
#include "tests/simulated_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    services_.SettingsFolder = folder_.path();
    services_.ShowMessageBox = [this](const MessageBoxRequest& request) { messages_.push_back(request); };
    WithCamera(true);
  }

  void TearDown() override { windows_.clear(); }

  void WithCamera(bool present) {
    DeviceCatalog catalog;
    if (present) catalog.Video.push_back({"Scripted Camera", "", false});
    platform_.SetDevices(catalog);
  }

  // Shows a new window and lets its start-up timer run.
  TF_main& StartWindow() {
    windows_.push_back(std::make_unique<TF_main>());
    TF_main& window = *windows_.back();
    window.show();
    // Waits up to 5 s for Timer1 to stop; a timeout fails the test, but the window is still
    // returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Timer1->isActive(); }, 5000));
    QApplication::processEvents();
    return window;
  }

  QString SettingsPath() const { return SettingsFilePath(); }

  QVariant Stored(const QString& key) const {
    return QSettings(SettingsFilePath(), QSettings::IniFormat).value(key);
  }

  QTemporaryDir folder_;
  std::vector<MessageBoxRequest> messages_;
  ScopedSimulatedPlatform platform_;
  WindowServices services_;
  // Declared after services_, so it is built from an already initialised services object.
  ScopedWindowServices installedServices_{services_};
  std::vector<std::unique_ptr<TF_main>> windows_;
};
