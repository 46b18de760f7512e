#pragma once
// The camera settings the user changed, kept per camera in Vexlo.ini (section "camera_settings",
// one key per camera: its identity, the value "id=value" pairs with the control ids in hex) and
// put back on the camera at every connect, after the session has set its format (some drivers
// reset their controls on a format change).

#include "platform/camera_controls.h"
#include "platform/device_catalog.h"

#include <QString>

#include <cstdint>
#include <map>

// What tells a camera from another across replugs and restarts: where it is plugged in and its
// name, as the camera listing gives them.
QString CameraIdentity(const VideoCaptureDevice& camera);

using SavedCameraSettings = std::map<uint32_t, int64_t>;  // by control id

SavedCameraSettings LoadCameraSettings(const QString& identity);
void SaveCameraSetting(const QString& identity, uint32_t id, int64_t value);
// The camera's saved settings are dropped (after "恢复默认").
void ForgetCameraSettings(const QString& identity);

// Sets the saved values on the camera. A control it no longer offers, or a value out of its
// range, is skipped with a line in the log, as is a value the camera refuses.
void ApplySavedCameraSettings(CameraControls& controls, const QString& identity);

// The session's camera (the first of the catalog) gets its saved settings; nothing for the test
// camera or a camera without settings.
void ApplySavedSettingsToSessionCamera();
