/*
 * Asks for one existing picture file, through the chooser a test installs in its window services
 * when there is one, otherwise through Qt's own file dialog.
 */
#include "app/picture_chooser.h"

#include "app/window_services.h"

#include <QFileDialog>

namespace {

std::optional<QString> RunDialog(QWidget* owner) {
  QFileDialog dialog(owner);
  dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  dialog.setNameFilters({QStringLiteral("*.bmp (*.bmp)"), QStringLiteral("*.gif (*.gif)"),
                         QStringLiteral("*.jpg (*.jpg)"), QStringLiteral("*.jpeg (*.jpeg)"),
                         QStringLiteral("*.png (*.png)"), QStringLiteral("*.* (*)")});
  // Qt's own dialog looks and behaves the same on every desktop (and without one).
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // A cancelled dialog, or one with nothing selected, gives nothing; else the first selected path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().constFirst();
}

}  // namespace

std::optional<QString> ChoosePictureFile(QWidget* owner) {
  const WindowServices& services = WindowServicesInUse();
  // A test's chooser replaces the dialog entirely, so no modal window waits for a click.
  return services.ChoosePicture ? services.ChoosePicture(owner) : RunDialog(owner);
}
