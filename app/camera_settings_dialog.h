#pragma once
// "摄像头设置": a window beside the main window built from what the camera offers: a slider for
// every value with a range, a check box for every switch, a drop-down for every menu. A change
// goes to the camera at once (the preview and a recording show it) and is kept for this camera;
// controls that an automatic mode governs are shown disabled and follow that mode at once.
// "恢复默认" puts every control back to the driver's default and forgets what was kept.

#include "platform/camera_controls.h"
#include "platform/device_catalog.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

class CameraSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  // `controls` null: the camera offers no settings, and the window says so.
  CameraSettingsDialog(std::unique_ptr<CameraControls> controls, const QString& cameraName, const QString& identity,
                       QWidget* parent);
  ~CameraSettingsDialog() override;

  // The widget that sets the control (QSlider, QCheckBox or QComboBox); null when not shown.
  QWidget* ControlWidget(uint32_t id) const;
  QLabel* ControlCaption(uint32_t id) const;
  QPushButton* DefaultsButton() const { return defaults_; }
  // The line under the controls: no settings, or what the camera refused.
  QString MessageText() const;
  // Reads every value and inactive flag from the camera again.
  void Refresh();

 private:
  struct Row {
    CameraControl control;
    QLabel* caption = nullptr;
    QWidget* editor = nullptr;
    QLabel* valueText = nullptr;  // beside a slider only
  };

  QWidget* BuildEditor(Row& row);
  void ShowValue(const Row& row);
  // The user changed a control: to the camera, kept, and the others read back.
  void Change(uint32_t id, int64_t value);
  void RestoreDefaults();
  void ShowMessage(const QString& text);
  Row* FindRow(uint32_t id);
  const Row* FindRow(uint32_t id) const;

  std::unique_ptr<CameraControls> controls_;
  QString identity_;
  std::vector<Row> rows_;
  QLabel* message_ = nullptr;
  QPushButton* defaults_ = nullptr;
};

// The camera whose settings the window offers: the session's camera (the first of the catalog),
// none without a camera or when that is the test camera.
std::optional<VideoCaptureDevice> SettingsCamera();

// A window over the camera's settings, deleted when closed.
CameraSettingsDialog* OpenCameraSettings(const VideoCaptureDevice& camera, QWidget* parent);
