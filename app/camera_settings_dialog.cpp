/*
 * Builds a non-modal dialog with one row per camera control. The constructor reorders the
 * controls, then builds for each a caption, an editor chosen by the control's kind and, for
 * sliders, a value label. User edits go through Change, which writes to the camera, keeps the
 * value under the camera's identity and reads the other controls back with Refresh. ShowValue
 * pushes a row's stored control into its widgets with signals blocked. rows_ is filled only in the
 * constructor and is never resized afterwards.
 */
#include "app/camera_settings_dialog.h"

#include "app/camera_control_labels.h"
#include "app/camera_settings_store.h"
#include "platform/platform_services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <linux/videodev2.h>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// A slider moves in whole steps of the control: position n is minimum + n * step.
int SliderPosition(const CameraControl& control, int64_t value) {
  // For example, minimum -64, step 2 and value 0 give position 32; a value below the minimum
  // clamps to 0.
  return static_cast<int>(std::clamp<int64_t>((value - control.Minimum) / control.Step, 0, INT_MAX));
}

// Inverse of SliderPosition: with minimum -64 and step 2, position 32 gives 0.
int64_t SliderValue(const CameraControl& control, int position) { return control.Minimum + position * control.Step; }

// The automatic modes and the manual values they govern, which the window shows one under the
// other whatever the driver's order (UVC lists the focus value before its switch).
constexpr std::pair<uint32_t, uint32_t> kGovernedControls[] = {
    {V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CID_WHITE_BALANCE_TEMPERATURE},
    {V4L2_CID_EXPOSURE_AUTO, V4L2_CID_EXPOSURE_ABSOLUTE},
    {V4L2_CID_FOCUS_AUTO, V4L2_CID_FOCUS_ABSOLUTE},
};

std::vector<CameraControl> InDisplayOrder(std::vector<CameraControl> controls) {
  const auto at = [&controls](uint32_t id) {
    return std::find_if(controls.begin(), controls.end(), [id](const CameraControl& c) { return c.Id == id; });
  };
  // A pair with either control missing is left where the driver put it.
  for (const auto& [mode, governed] : kGovernedControls) {
    auto value = at(governed);
    if (at(mode) == controls.end() || value == controls.end()) continue;
    CameraControl moved = std::move(*value);
    controls.erase(value);
    // at(mode) is looked up again after the erase, because erasing invalidates the earlier
    // iterators and may shift the mode's position.
    controls.insert(at(mode) + 1, std::move(moved));
  }
  return controls;
}

}  // namespace

CameraSettingsDialog::CameraSettingsDialog(std::unique_ptr<CameraControls> controls, const QString& cameraName,
                                           const QString& identity, QWidget* parent)
    : QDialog(parent), controls_(std::move(controls)), identity_(identity) {
  setWindowTitle(QStringLiteral("摄像头设置 - ") + cameraName);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(1, 260);
  layout->addLayout(grid);

  if (controls_) {
    // Without controls_ no rows are built, so the dialog shows only the no-settings line and a
    // disabled defaults button.
    for (CameraControl& control : InDisplayOrder(controls_->List())) rows_.push_back({std::move(control)});
  }
  for (Row& row : rows_) {
    const int line = grid->rowCount();
    row.caption = new QLabel(CameraControlLabel(row.control), this);
    grid->addWidget(row.caption, line, 0);
    grid->addWidget(BuildEditor(row), line, 1);
    if (row.valueText) grid->addWidget(row.valueText, line, 2);
    // Called only after the editor exists, because ShowValue casts row.editor to the widget that
    // the control's kind chose.
    ShowValue(row);
  }

  message_ = new QLabel(this);
  message_->setWordWrap(true);
  message_->setVisible(rows_.empty());
  if (rows_.empty()) message_->setText(NoCameraSettingsText());
  layout->addWidget(message_);

  auto* buttons = new QDialogButtonBox(this);
  defaults_ = buttons->addButton(QStringLiteral("恢复默认"), QDialogButtonBox::ResetRole);
  defaults_->setEnabled(!rows_.empty());
  QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  connect(defaults_, &QPushButton::clicked, this, &CameraSettingsDialog::RestoreDefaults);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);
}

CameraSettingsDialog::~CameraSettingsDialog() = default;

QWidget* CameraSettingsDialog::BuildEditor(Row& row) {
  const CameraControl& control = row.control;
  const uint32_t id = control.Id;
  switch (control.Kind) {
    case CameraControlKind::Boolean: {
      auto* box = new QCheckBox(this);
      // The lambda captures the id, not the row, and Change looks the row up again.
      connect(box, &QCheckBox::toggled, this, [this, id](bool on) { Change(id, on ? 1 : 0); });
      row.editor = box;
      break;
    }
    case CameraControlKind::Menu: {
      auto* menu = new QComboBox(this);
      for (const CameraControlChoice& choice : control.Choices) {
        menu->addItem(CameraChoiceLabel(control, choice), QVariant::fromValue<qlonglong>(choice.Value));
      }
      // activated fires only on a user's choice, not on the setCurrentIndex in ShowValue.
      connect(menu, &QComboBox::activated, this,
              [this, id, menu](int index) { Change(id, menu->itemData(index).toLongLong()); });
      row.editor = menu;
      break;
    }
    case CameraControlKind::Integer: {
      auto* slider = new QSlider(Qt::Horizontal, this);
      // The slider counts whole steps from 0: a range of 0..255 with step 1 gives 255 positions
      // and a page step of 25.
      const int steps = SliderPosition(control, control.Maximum);
      slider->setRange(0, steps);
      slider->setPageStep(std::max(1, steps / 10));
      row.valueText = new QLabel(this);
      row.valueText->setMinimumWidth(row.valueText->fontMetrics().horizontalAdvance(QStringLiteral("-000000")));
      // The lambda holds its own copy of the control, for the slider's minimum, step and id.
      const CameraControl copy = control;
      QLabel* valueText = row.valueText;
      connect(slider, &QSlider::valueChanged, this, [this, copy, valueText](int position) {
        const int64_t value = SliderValue(copy, position);
        valueText->setText(QString::number(value));
        Change(copy.Id, value);
      });
      row.editor = slider;
      break;
    }
  }
  return row.editor;
}

void CameraSettingsDialog::ShowValue(const Row& row) {
  const CameraControl& control = row.control;
  // Blocks the editor's signals, so that showing a value read from the camera does not write it
  // back through Change.
  const QSignalBlocker quiet(row.editor);
  switch (control.Kind) {
    case CameraControlKind::Boolean: static_cast<QCheckBox*>(row.editor)->setChecked(control.Value != 0); break;
    case CameraControlKind::Menu: {
      auto* menu = static_cast<QComboBox*>(row.editor);
      // findData gives -1 for a value that is not among the choices, which leaves the drop-down
      // with no entry selected.
      menu->setCurrentIndex(menu->findData(QVariant::fromValue<qlonglong>(control.Value)));
      break;
    }
    case CameraControlKind::Integer:
      static_cast<QSlider*>(row.editor)->setValue(SliderPosition(control, control.Value));
      row.valueText->setText(QString::number(control.Value));
      break;
  }
  row.caption->setEnabled(!control.Inactive);
  row.editor->setEnabled(!control.Inactive);
  if (row.valueText) row.valueText->setEnabled(!control.Inactive);
}

void CameraSettingsDialog::Refresh() {
  if (!controls_) return;
  const std::vector<CameraControl> now = controls_->List();
  // An empty list while rows exist is taken to mean the camera is gone; every editor is then
  // disabled below.
  if (now.empty() && !rows_.empty()) ShowMessage(CameraSettingsUnreachableText());
  for (Row& row : rows_) {
    const auto found = std::find_if(now.begin(), now.end(), [&row](const CameraControl& c) { return c.Id == row.control.Id; });
    if (found == now.end()) {
      row.editor->setEnabled(false);  // the camera is gone, or hides it now
      continue;
    }
    // Only the value and the inactive flag are taken over; the range, kind and choices stay as
    // built.
    row.control.Value = found->Value;
    row.control.Inactive = found->Inactive;
    ShowValue(row);
  }
}

// A plain value changes nothing else, so only a mode (or a refusal) reads the others back: a
// slider being dragged costs one write a step.
void CameraSettingsDialog::Change(uint32_t id, int64_t value) {
  Row* row = FindRow(id);
  if (!row) return;
  if (controls_->Set(id, value)) {
    row->control.Value = value;
    SaveCameraSetting(identity_, id, value);
    message_->setVisible(false);
    if (row->control.Kind == CameraControlKind::Integer) return;
  } else {
    // errno is passed on as the failed Set left it, before Refresh calls into the camera again.
    ShowMessage(CameraValueRefusedText(CameraControlLabel(row->control), errno));
  }
  // Reached after a successful change of a switch or menu, or after any refusal, so the widgets
  // show what the camera really holds.
  Refresh();
}

void CameraSettingsDialog::ShowMessage(const QString& text) {
  message_->setText(text);
  message_->setVisible(true);
}

void CameraSettingsDialog::RestoreDefaults() {
  const std::vector<CameraControl> offered = controls_->List();
  std::vector<std::pair<uint32_t, int64_t>> defaults;
  for (const CameraControl& control : offered) {
    // Only controls that are off their default are written.
    if (control.Value != control.Default) defaults.emplace_back(control.Id, control.Default);
  }
  SetCameraControls(*controls_, defaults, offered, false);
  // The kept values are dropped too, so ApplySavedCameraSettings has nothing left to put back.
  ForgetCameraSettings(identity_);
  message_->setVisible(false);
  Refresh();
}

CameraSettingsDialog::Row* CameraSettingsDialog::FindRow(uint32_t id) {
  const auto found = std::find_if(rows_.begin(), rows_.end(), [id](const Row& row) { return row.control.Id == id; });
  return found == rows_.end() ? nullptr : &*found;
}

const CameraSettingsDialog::Row* CameraSettingsDialog::FindRow(uint32_t id) const {
  return const_cast<CameraSettingsDialog*>(this)->FindRow(id);
}

QWidget* CameraSettingsDialog::ControlWidget(uint32_t id) const {
  const Row* row = FindRow(id);
  return row ? row->editor : nullptr;
}

QLabel* CameraSettingsDialog::ControlCaption(uint32_t id) const {
  const Row* row = FindRow(id);
  return row ? row->caption : nullptr;
}

// Empty while the message line is hidden, whatever text it last held.
QString CameraSettingsDialog::MessageText() const { return message_->isHidden() ? QString() : message_->text(); }

std::optional<VideoCaptureDevice> SettingsCamera() {
  const DeviceCatalog catalog = Platform().Devices();
  // Looks only at the first catalog entry; a test device there gives none, even if other devices
  // follow.
  if (catalog.Video.empty() || catalog.Video.front().IsTestDevice) return std::nullopt;
  return catalog.Video.front();
}

CameraSettingsDialog* OpenCameraSettings(const VideoCaptureDevice& camera, QWidget* parent) {
  // Left unnamed, so that the window's placement keeps none of its controls: the camera's own
  // values are kept per camera instead.
  auto* dialog = new CameraSettingsDialog(OpenCameraControls(Platform(), camera), QString::fromStdString(camera.CardName),
                                          CameraIdentity(camera), parent);
  // Deleted on close, so a caller must not use the returned pointer after that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  return dialog;
}
