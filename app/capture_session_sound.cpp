#include "app/capture_session_sound.h"

#include "app/option_texts.h"
#include "app/settings_file.h"
#include "audio/recording_source.h"
#include "audio/sound_journal.h"

#include <QCoreApplication>
#include <QThread>

namespace {

std::string JournalPath() { return (SettingsFolder() + QStringLiteral("Vexlo.sound")).toStdString(); }

// The sound card's own windows and notifications get their turn around a source change.
void RunSelection(void (*select)()) {
  QCoreApplication::processEvents();
  select();
  QCoreApplication::processEvents();
  QThread::msleep(100);
  QCoreApplication::processEvents();
}

}  // namespace

void SelectSessionSoundSource(int soundChoice, SavedLevels& levels) {
  try {
    // What an earlier recording could not put back comes first, and a journal that still holds
    // it is not overwritten.
    RestoreSoundLeftInJournal(JournalPath());
    SaveRecordingLevels(levels);
    if (!ReadSoundJournal(JournalPath())) WriteSoundJournal(JournalPath(), levels);
    QCoreApplication::processEvents();
    switch (soundChoice) {
      case SoundMicrophone:
        RunSelection(&SelectMicrophoneSource);
        break;
      case SoundPlayback:
        RunSelection(&SelectPlaybackSource);
        break;
      case SoundMicrophoneAndPlayback:
        RunSelection(&SelectMicrophoneAndPlaybackSource);
        break;
      default:
        break;
    }
  } catch (...) {
    // The recording goes on with the sound card as it is.
  }
}

void RestoreSessionSoundSource(const SavedLevels& levels) { RestoreFromSoundJournal(JournalPath(), levels); }

void RestoreSoundLeftByEarlierRun() { RestoreSoundLeftInJournal(JournalPath()); }
