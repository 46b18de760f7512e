#pragma once
// "录音设备": "系统默认" first, then the inputs the sound server offers that are not monitors (the
// capture cards without a server), by their descriptions. The choice is kept in Vexlo.ini by the
// server's name of the input ("sound" / "microphone") and handed to the recording-source code
// (audio/microphone_choice.h).

#include <QComboBox>

class MicrophoneChooser : public QComboBox {
  Q_OBJECT

 public:
  explicit MicrophoneChooser(QWidget* parent = nullptr);
  // Lists the inputs and chooses the one kept in the settings file. When the kept one is not
  // there the default is chosen and the text that says so is returned; else an empty text.
  QString Load(const QString& settingsPath);

 private:
  void Choose(int index);
  QString settingsPath_;
};
