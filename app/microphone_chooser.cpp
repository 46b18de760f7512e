/*
 * Fills the list with the default entry and the listed inputs, each carrying the input's name as
 * item data, and restores the kept choice. Load records the settings path, so choices made before
 * it are handed on but not stored.
 */
#include "app/microphone_chooser.h"

#include "audio/microphone_choice.h"
#include "util/ini_file.h"

namespace {

const QString kSection = QStringLiteral("sound");
const QString kKey = QStringLiteral("microphone");

}  // namespace

MicrophoneChooser::MicrophoneChooser(QWidget* parent) : QComboBox(parent) {
  addItem(QStringLiteral("系统默认"), QString());
  connect(this, &QComboBox::activated, this, &MicrophoneChooser::Choose);
}

QString MicrophoneChooser::Load(const QString& settingsPath) {
  settingsPath_ = settingsPath;
  clear();
  addItem(QStringLiteral("系统默认"), QString());
  for (const MicrophoneOffer& offer : ListMicrophones()) {
    addItem(QString::fromStdString(offer.Description), QString::fromStdString(offer.Name));
  }
  const QString kept = ReadIniString(settingsPath, kSection, kKey, QString());
  // An empty kept name means the default at index 0; findData gives -1 for a name no longer
  // listed.
  const int found = kept.isEmpty() ? 0 : findData(kept);
  setCurrentIndex(std::max(found, 0));
  ChooseMicrophone(currentData().toString().toStdString());
  // found is -1 only when a kept name was missing, so only then is the notice returned.
  if (found >= 0) return QString();
  return QStringLiteral("录音设备 '%1' 不在了,改用系统默认").arg(kept);
}

void MicrophoneChooser::Choose(int index) {
  const QString name = itemData(index).toString();
  ChooseMicrophone(name.toStdString());
  if (!settingsPath_.isEmpty()) WriteIniString(settingsPath_, kSection, kKey, name);
}
