#pragma once
// Keeping a window's control values between runs in an ini file. Section = the window's
// objectName, key = the control's objectName. Controls handled, by kind:
//   QLineEdit (also subclasses such as a button edit): text; a password edit (echo mode other than
//     Normal) stores its text scrambled
//   QSpinBox: value, clamped into its range on restore
//   QComboBox: not editable -> current index (missing or -1 -> first item, clamped into range);
//     editable -> text
//   QCheckBox, QRadioButton: checked as "1"/"0"
//   radio group: a QGroupBox with the int properties "itemIndex" and "itemCount" -> itemIndex
//   a child window (isWindow()) -> its own section, handled the same way
// A widget whose dynamic int property "tag" (absent = 0) equals skipTag is neither saved nor
// restored. Other sections and keys of the file stay as they are.

#include <QRect>
#include <QString>

class QWidget;

// AppFolder + executable base name + ".ini".
QString PlacementFile();

// Writes the window's bounds ("left", "top", "width", "height") and its controls' values.
// fileName empty = PlacementFile(). False when the file could not be written.
bool SaveFormPlacement(QWidget* form, const QString& fileName, int skipTag);

// Puts saved values back. restorePosition: saved bounds, then brought onto the work area;
// else fitToWorkArea: the window spans the work area. A missing, unreadable or malformed file
// restores nothing.
void RestoreFormPlacement(QWidget* form, const QString& fileName, bool restorePosition,
                          bool fitToWorkArea, int skipTag);

// The bounds rule of restorePosition: width 100..work width, height 80..work height, then the
// window moved back onto the work area.
QRect ClampToWorkArea(const QRect& bounds, const QRect& workArea);

// A text turned into upper-case hex with a fresh random key; UnscrambleText reverses it and
// raises VexloError on a text that is not such hex.
QString ScrambleText(const QString& text);
QString UnscrambleText(const QString& scrambled);
