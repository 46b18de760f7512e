/*
 * Keeps camera control values in the settings file, one entry per camera identity, as
 * space-separated hex-id=value pairs. Saving reads the entry, changes one id and writes the whole
 * entry back. Applying reads the entry and drops ids the camera no longer offers or whose value it
 * would not accept. It then sets the rest and logs each skip or refusal.
 */
#include "app/camera_settings_store.h"

#include "app/settings_file.h"
#include "platform/platform_services.h"
#include "util/ini_file.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {

const QString kCameraSettingsSection = QStringLiteral("camera_settings");

// The identity as a key: QSettings would read a "/" in a bus path as a group.
QString CameraSettingsKey(const QString& identity) {
  // Percent-encoding turns "/" into "%2F", so the whole identity stays one key.
  return QString::fromLatin1(QUrl::toPercentEncoding(identity));
}

QString SettingsText(const SavedCameraSettings& settings) {
  QStringList pairs;
  // The id is written in hex and the value in decimal: id 0x980900 with value 128 gives
  // "980900=128".
  for (const auto& [id, value] : settings) pairs << QStringLiteral("%1=%2").arg(id, 0, 16).arg(value);
  return pairs.join(QLatin1Char(' '));
}

void StoreCameraSettings(const QString& identity, const SavedCameraSettings& settings) {
  WriteIniString(SettingsFilePath(), kCameraSettingsSection, CameraSettingsKey(identity), SettingsText(settings));
}

QString ControlLogName(const std::vector<CameraControl>& offered, uint32_t id) {
  const auto found = std::find_if(offered.begin(), offered.end(), [id](const CameraControl& c) { return c.Id == id; });
  // Padded to 8 hex digits: id 0x980900 gives "0x00980900", or "name (0x00980900)" when the camera
  // offers that control.
  const QString hex = QStringLiteral("0x%1").arg(id, 8, 16, QLatin1Char('0'));
  return found == offered.end() ? hex : QString::fromStdString(found->Name) + QStringLiteral(" (") + hex + QLatin1Char(')');
}

}  // namespace

QString CameraIdentity(const VideoCaptureDevice& camera) {
  // Bus info plus card name, so two cameras of the same model on different ports keep separate
  // values.
  return QString::fromStdString(camera.BusInfo) + QLatin1Char(' ') + QString::fromStdString(camera.CardName);
}

SavedCameraSettings LoadCameraSettings(const QString& identity) {
  SavedCameraSettings settings;
  const QString text = ReadIniString(SettingsFilePath(), kCameraSettingsSection, CameraSettingsKey(identity), QString());
  for (const QString& pair : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QStringList parts = pair.split(QLatin1Char('='));
    bool idRead = false, valueRead = false;
    const uint32_t id = parts.value(0).toUInt(&idRead, 16);
    const int64_t value = parts.value(1).toLongLong(&valueRead);
    // A pair that is not exactly one id and one value, or that fails to parse, is dropped; a
    // repeated id keeps its last value.
    if (parts.size() == 2 && idRead && valueRead) settings[id] = value;
  }
  return settings;
}

void SaveCameraSetting(const QString& identity, uint32_t id, int64_t value) {
  // Reads, modifies and writes the whole entry, so the other kept controls of this camera survive.
  SavedCameraSettings settings = LoadCameraSettings(identity);
  settings[id] = value;
  StoreCameraSettings(identity, settings);
}

void ForgetCameraSettings(const QString& identity) {
  // Writes an empty entry only when something is kept; otherwise the file is not touched.
  if (!LoadCameraSettings(identity).empty()) StoreCameraSettings(identity, {});
}

void ApplySavedCameraSettings(CameraControls& controls, const QString& identity) {
  const SavedCameraSettings saved = LoadCameraSettings(identity);
  if (saved.empty()) return;
  const std::vector<CameraControl> offered = controls.List();
  std::vector<std::pair<uint32_t, int64_t>> values;
  for (const auto& [id, value] : saved) {
    const auto found = std::find_if(offered.begin(), offered.end(), [id](const CameraControl& c) { return c.Id == id; });
    if (found == offered.end()) {
      qWarning("Camera settings of %s: control %s is no longer offered, skipped", qUtf8Printable(identity),
               qUtf8Printable(ControlLogName(offered, id)));
    } else if (!CameraControlAccepts(*found, value)) {
      qWarning("Camera settings of %s: %lld is out of the range of %s, skipped", qUtf8Printable(identity),
               static_cast<long long>(value), qUtf8Printable(ControlLogName(offered, id)));
    } else {
      values.emplace_back(id, value);
    }
  }
  // Each id the call returns is logged as not taken, and nothing else is done about it.
  for (const uint32_t id : SetCameraControls(controls, values, offered, true)) {
    qWarning("Camera settings of %s: the camera did not take the saved value of %s", qUtf8Printable(identity),
             qUtf8Printable(ControlLogName(offered, id)));
  }
}

void ApplySavedSettingsToSessionCamera() {
  const DeviceCatalog catalog = Platform().Devices();
  if (catalog.Video.empty()) return;
  const std::unique_ptr<CameraControls> controls = OpenCameraControls(Platform(), catalog.Video.front());
  // With no controls object there is nothing to set, and nothing is logged.
  if (controls) ApplySavedCameraSettings(*controls, CameraIdentity(catalog.Video.front()));
}
