/*
 * Saves and restores a window's bounds and the values of its named controls in an ini file, one
 * section per window. SaveFormPlacement and RestoreFormPlacement open an IniFile (PlacementFile()
 * when no name is given) and hand it to SaveForm or RestoreForm. Those handle the bounds when the
 * widget is a window, then let WalkControls classify each child with KindOf. WalkControls descends
 * into containers and passes named child windows back so they get their own sections. Bounds are
 * restored before the controls, and only SaveFormPlacement writes the file, with a single Save at
 * the end.
 */
#include "util/placement.h"

#include "util/errors.h"
#include "util/file_helpers.h"
#include "util/ini_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

// Floors that ClampToWorkArea applies after capping at the work area, so a tiny stored size or a
// tiny work area still gives at least 100 x 80.
constexpr int kMinWidth = 100;
constexpr int kMinHeight = 80;

enum class Kind {
  Container,  // not a value of its own: its children are walked
  PasswordEdit,
  Edit,
  SpinEdit,
  ListCombo,
  EditCombo,
  CheckBox,
  RadioGroup,
  RadioButton,
  OtherControl,  // a control whose value is not kept; its inner widgets are its own business
};

bool IsRadioGroup(const QWidget* widget) {
  return qobject_cast<const QGroupBox*>(widget) && widget->property("itemIndex").isValid() &&
         widget->property("itemCount").isValid();
}

// The order of the tests matters: QSpinBox, QCheckBox and QRadioButton are caught before the
// generic QAbstractSpinBox/QAbstractButton test, so a QDoubleSpinBox or a QPushButton becomes
// OtherControl and is skipped. A QGroupBox without both properties falls through to Container and
// its children are walked.
Kind KindOf(const QWidget* widget) {
  if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
    return edit->echoMode() == QLineEdit::Normal ? Kind::Edit : Kind::PasswordEdit;
  if (qobject_cast<const QSpinBox*>(widget)) return Kind::SpinEdit;
  if (const auto* combo = qobject_cast<const QComboBox*>(widget))
    return combo->isEditable() ? Kind::EditCombo : Kind::ListCombo;
  if (qobject_cast<const QCheckBox*>(widget)) return Kind::CheckBox;
  if (qobject_cast<const QRadioButton*>(widget)) return Kind::RadioButton;
  if (IsRadioGroup(widget)) return Kind::RadioGroup;
  if (qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QAbstractButton*>(widget))
    return Kind::OtherControl;
  return Kind::Container;
}

// A missing or non-numeric "tag" counts as 0, so a skipTag of 0 skips every untagged control.
int TagOf(const QWidget* widget) {
  bool ok = false;
  const int tag = widget->property("tag").toInt(&ok);
  return ok ? tag : 0;
}

QString SectionOf(const QWidget* form) {
  return form->objectName().isEmpty() ? QString::fromLatin1(form->metaObject()->className())
                                      : form->objectName();
}

// Qt's own inner widgets (a spin box's editor, a scroll area's viewport) carry "qt_" names.
bool HasOwnName(const QWidget* widget) {
  return !widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_");
}

// Visits, in creation order, the named controls of `parent` whose tag is not skipTag, and hands
// child windows to onWindow instead of walking into them.
void WalkControls(QWidget* parent, int skipTag, const std::function<void(QWidget*, Kind)>& onControl,
                  const std::function<void(QWidget*)>& onWindow) {
  // Only controls are tested against skipTag; a container's own tag never stops its children from
  // being walked. A RadioGroup is not walked into, so its itemIndex alone stands for its buttons.
  for (QObject* child : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget) continue;
    if (widget->isWindow()) {
      // An unnamed window (a menu's pop-up, a dialog Qt made) has no section of its own.
      if (HasOwnName(widget)) onWindow(widget);
      continue;
    }
    const Kind kind = KindOf(widget);
    if (kind == Kind::Container) {
      WalkControls(widget, skipTag, onControl, onWindow);
    } else if (kind != Kind::OtherControl && HasOwnName(widget) && TagOf(widget) != skipTag) {
      onControl(widget, kind);
    }
  }
}

// The key is the bare objectName, so two controls with the same name in one section share a key
// and the last one walked wins.
void SaveControl(IniFile& ini, const QString& section, QWidget* widget, Kind kind) {
  const QString key = widget->objectName();
  switch (kind) {
    case Kind::PasswordEdit:
      ini.WriteString(section, key, ScrambleText(static_cast<QLineEdit*>(widget)->text()));
      break;
    case Kind::Edit:
      ini.WriteString(section, key, static_cast<QLineEdit*>(widget)->text());
      break;
    case Kind::SpinEdit:
      ini.WriteInteger(section, key, static_cast<QSpinBox*>(widget)->value());
      break;
    case Kind::ListCombo:
      ini.WriteInteger(section, key, static_cast<QComboBox*>(widget)->currentIndex());
      break;
    case Kind::EditCombo:
      ini.WriteString(section, key, static_cast<QComboBox*>(widget)->currentText());
      break;
    case Kind::CheckBox:
    case Kind::RadioButton:
      ini.WriteBool(section, key, static_cast<QAbstractButton*>(widget)->isChecked());
      break;
    case Kind::RadioGroup:
      ini.WriteInteger(section, key, widget->property("itemIndex").toInt());
      break;
    case Kind::Container:
    case Kind::OtherControl:
      break;
  }
}

void RestorePasswordEdit(const IniFile& ini, const QString& section, QLineEdit* edit) {
  // Blank stored text leaves the edit untouched rather than clearing it.
  const QString stored = ini.ReadString(section, edit->objectName(), QString()).trimmed();
  if (stored.isEmpty()) return;
  try {
    edit->setText(UnscrambleText(stored));
  } catch (const VexloError&) {
    // Not something ScrambleText wrote: the edit keeps its text.
  }
}

void RestoreSpinEdit(const IniFile& ini, const QString& section, QSpinBox* spin) {
  bool ok = false;
  // The value is parsed as 64-bit and clamped, so with a range of 0..10 a stored "25" gives 10 and
  // "99999999999" gives 10. Non-numeric text leaves the value as it was.
  const qlonglong stored = ini.ReadString(section, spin->objectName(), QString()).trimmed().toLongLong(&ok);
  if (ok) spin->setValue(int(std::clamp<qlonglong>(stored, spin->minimum(), spin->maximum())));
}

void RestoreListCombo(const IniFile& ini, const QString& section, QComboBox* combo) {
  if (combo->count() == 0) return;
  // No value, or "nothing selected" (-1), gives the first item: a list always shows a choice.
  const int stored = ini.ReadInteger(section, combo->objectName(), 0);
  // With 3 items, a stored 7 selects item 2 and a stored -1 selects item 0.
  combo->setCurrentIndex(std::clamp(stored, 0, combo->count() - 1));
}

void RestoreRadioGroup(const IniFile& ini, const QString& section, QWidget* group) {
  const int current = group->property("itemIndex").toInt();
  const int count = group->property("itemCount").toInt();
  const int stored = ini.ReadInteger(section, group->objectName(), current);
  // With 4 items a stored 9 becomes 3; with no items the range collapses to -1..-1, so the index
  // is always -1. Only the property is set here.
  group->setProperty("itemIndex", std::clamp(stored, -1, std::max(count - 1, -1)));
}

void RestoreControl(const IniFile& ini, const QString& section, QWidget* widget, Kind kind) {
  const QString key = widget->objectName();
  // This runs before the HasKey check, so a list combo with no saved key still gets its first item
  // selected.
  if (kind == Kind::ListCombo) return RestoreListCombo(ini, section, static_cast<QComboBox*>(widget));
  // For every other kind, a missing key leaves the control as it is.
  if (!ini.HasKey(section, key)) return;
  switch (kind) {
    case Kind::PasswordEdit:
      RestorePasswordEdit(ini, section, static_cast<QLineEdit*>(widget));
      break;
    case Kind::Edit:
      static_cast<QLineEdit*>(widget)->setText(ini.ReadString(section, key, QString()));
      break;
    case Kind::SpinEdit:
      RestoreSpinEdit(ini, section, static_cast<QSpinBox*>(widget));
      break;
    case Kind::EditCombo:
      static_cast<QComboBox*>(widget)->setCurrentText(ini.ReadString(section, key, QString()));
      break;
    case Kind::CheckBox:
    case Kind::RadioButton: {
      auto* button = static_cast<QAbstractButton*>(widget);
      // The current state is the fallback passed to ReadBool.
      button->setChecked(ini.ReadBool(section, key, button->isChecked()));
      break;
    }
    case Kind::RadioGroup:
      RestoreRadioGroup(ini, section, widget);
      break;
    case Kind::ListCombo:
    case Kind::Container:
    case Kind::OtherControl:
      break;
  }
}

QRect WorkAreaOf(const QWidget* form) {
  // A form may have no screen yet, so the primary screen is used instead. With no screen at all
  // the null QRect is invalid, and the stored bounds are applied unclamped.
  const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect();
}

void SaveForm(IniFile& ini, QWidget* form, int skipTag) {
  const QString section = SectionOf(form);
  // Only a window has bounds; a non-window form passed in saves just its controls under its
  // section.
  if (form->isWindow()) {
    ini.WriteInteger(section, "left", form->x());
    ini.WriteInteger(section, "top", form->y());
    ini.WriteInteger(section, "width", form->width());
    ini.WriteInteger(section, "height", form->height());
  }
  WalkControls(
      form, skipTag,
      [&](QWidget* widget, Kind kind) { SaveControl(ini, section, widget, kind); },
      [&](QWidget* window) { SaveForm(ini, window, skipTag); });
}

void RestoreBounds(const IniFile& ini, QWidget* form, bool restorePosition, bool fitToWorkArea) {
  const QRect workArea = WorkAreaOf(form);
  const QString section = SectionOf(form);
  if (restorePosition) {
    const QRect stored(ini.ReadInteger(section, "left", form->x()),
                       ini.ReadInteger(section, "top", form->y()),
                       ini.ReadInteger(section, "width", form->width()),
                       ini.ReadInteger(section, "height", form->height()));
    const QRect bounds = workArea.isValid() ? ClampToWorkArea(stored, workArea) : stored;
    form->move(bounds.topLeft());
    form->resize(bounds.size());
  } else if (fitToWorkArea && workArea.isValid()) {
    // The client area spans the work area from side to side; the outer height is the work area's.
    const int borderWidth = form->frameGeometry().width() - form->width();
    const int borderHeight = form->frameGeometry().height() - form->height();
    form->move(workArea.x() - borderWidth / 2, workArea.y());
    form->resize(workArea.width(), workArea.height() - borderHeight);
  }
}

void RestoreForm(const IniFile& ini, QWidget* form, bool restorePosition, bool fitToWorkArea,
                 int skipTag) {
  if (form->isWindow()) RestoreBounds(ini, form, restorePosition, fitToWorkArea);
  const QString section = SectionOf(form);
  WalkControls(
      form, skipTag,
      [&](QWidget* widget, Kind kind) { RestoreControl(ini, section, widget, kind); },
      [&](QWidget* window) { RestoreForm(ini, window, restorePosition, fitToWorkArea, skipTag); });
}

QString FileOrDefault(const QString& fileName) {
  // A blank or whitespace-only name falls back to the default file.
  return fileName.trimmed().isEmpty() ? PlacementFile() : NormalizedPath(fileName);
}

}  // namespace

QString PlacementFile() {
  return AppFolder() + GetFileBaseName(ExecutablePath(), false) + ".ini";
}

QRect ClampToWorkArea(const QRect& bounds, const QRect& workArea) {
  // Example: work area (0,0,1920,1040) and bounds (2500,-50,3000,600). Width is capped to 1920 and
  // height stays 600. Left is at or past the right edge, so it becomes 1920 - 1920 = 0, and top
  // -50 is raised to 0. A window whose left lies inside the work area is not pulled back, so it
  // may still overhang the right or bottom edge.
  int width = std::min(bounds.width(), workArea.width());
  width = std::max(width, kMinWidth);
  int height = std::min(bounds.height(), workArea.height());
  height = std::max(height, kMinHeight);
  int left = bounds.x();
  if (left < workArea.x()) left = workArea.x();
  if (left >= workArea.x() + workArea.width()) left = workArea.x() + workArea.width() - width;
  int top = bounds.y();
  if (top < workArea.y()) top = workArea.y();
  if (top >= workArea.y() + workArea.height()) top = workArea.y() + workArea.height() - height;
  return QRect(left, top, width, height);
}

bool SaveFormPlacement(QWidget* form, const QString& fileName, int skipTag) {
  IniFile ini(FileOrDefault(fileName));
  SaveForm(ini, form, skipTag);
  // The outcome depends on Save alone; SaveForm only changes the in-memory IniFile.
  return ini.Save();
}

void RestoreFormPlacement(QWidget* form, const QString& fileName, bool restorePosition,
                          bool fitToWorkArea, int skipTag) {
  // Read-only: restoring never changes the file.
  const IniFile ini(FileOrDefault(fileName));
  RestoreForm(ini, form, restorePosition, fitToWorkArea, skipTag);
}
