#pragma once
// Keeps an eye on the sound of a running recording for the user, who cannot hear it: an input
// that is muted or at 0 % on the sound server is named when the recording starts, and one that
// stays below -60 dBFS for its first three seconds is named then; the warning goes when sound
// arrives. The warnings stand before the status bar's text and the recording goes on. At the
// stop it tells whether any sound was heard. Lives on the window's thread and reads the levels
// the recording thread publishes (platform/sound_level_meter.h).

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

inline constexpr float kSilenceFloorDb = -60.0f;

class RecordingSoundWatch : public QObject {
  Q_OBJECT

 public:
  // `warningChanged` is called whenever Warning() changes.
  explicit RecordingSoundWatch(std::function<void()> warningChanged);

  // A recording has started; `fallbackDescription` names its input where the server cannot.
  void Start(const QString& fallbackDescription);
  void Stop();
  // A note that stands before the status until a recording starts or the note is replaced.
  void ShowNote(const QString& note);
  QString Warning() const { return warning_; }
  // Whether the sound being recorded rose above the silence floor since it was opened; read
  // before the recording's device is closed.
  static bool SoundHeard();

 private:
  void Check();
  void SetWarning(const QString& warning);

  std::function<void()> warningChanged_;
  QTimer timer_;
  QElapsedTimer sinceStart_;
  QString description_;
  QString warning_;
  bool silenceWarned_ = false;
  bool heard_ = false;
};
