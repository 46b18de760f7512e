#pragma once
// The level meters of "录像音源": one bar per source the current choice records (the
// microphone, what the computer plays, or both), each with its peak and RMS in dBFS, read about
// twenty times a second from what the recording thread publishes. With "不录制声音" or without a
// sound device there are no bars and a line says why.

#include <QWidget>

#include <optional>

#include "platform/sound_level_meter.h"

class QLabel;
class QTimer;

// A horizontal bar from -60 to 0 dBFS: the RMS filled, the peak a mark.
class SoundLevelBar : public QWidget {
  Q_OBJECT

 public:
  explicit SoundLevelBar(QWidget* parent = nullptr);
  void SetLevel(std::optional<SoundLevel> level);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<SoundLevel> level_;
};

class SoundMetersPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SoundMetersPanel(QWidget* parent = nullptr);
  // The item of "音源控制".
  void SetSoundChoice(int choice);
  // Whether the machine has a device to record sound from; looked at again by the caller.
  void SetSoundDevicePresent(bool present);
  // Reads the meters and shows them; runs by itself twenty times a second.
  void Refresh();

 private:
  struct Row {
    QLabel* caption;
    SoundLevelBar* bar;
    QLabel* value;
  };
  Row AddRow(const char* name);
  void ShowRow(const Row& row, const QString& caption, std::optional<SoundLevel> level);

  Row rows_[2];
  QLabel* why_;
  QTimer* timer_;
  int choice_ = 0;
  bool soundDevicePresent_ = true;
};

// "峰值 -20.0 dBFS  RMS -23.0 dBFS"; "无信号" without a level.
QString SoundLevelText(std::optional<SoundLevel> level);
