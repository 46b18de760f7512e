/*
 * Switches the window's skin by setting or clearing its style sheet, which is loaded once from a
 * Qt resource.
 */
#include "app/skin.h"

#include <QFile>
#include <QWidget>

namespace {

QString SkinStyleSheet() {
  static const QString sheet = [] {
    QFile file(QStringLiteral(":/skin/skin.qss"));
    // A resource that cannot be opened gives an empty sheet, so activating the skin then leaves it
    // off.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }();
  return sheet;
}

}  // namespace

void SetSkinActive(QWidget* window, bool active) {
  const QString wanted = active ? SkinStyleSheet() : QString();
  if (window->styleSheet() != wanted) window->setStyleSheet(wanted);
}

// Any non-empty style sheet counts as the skin.
bool SkinActive(const QWidget* window) { return !window->styleSheet().isEmpty(); }
