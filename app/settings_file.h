#pragma once
// Where the settings file Vexlo.ini is. It holds the program's own keys ("F_main" / "N29",
// "image" / "frame_file", "watermark" / "text_font" and "text_color", read and written one key
// at a time with util/ini_file.h), the
// window's control values kept by the placement code, and each camera's own settings
// ("camera_settings", app/camera_settings_store.h).

#include <QString>

// The window services' folder, ending in "/", else AppFolder() (tests keep everything in a
// temporary folder).
QString SettingsFolder();
// SettingsFolder() + "Vexlo.ini".
QString SettingsFilePath();
