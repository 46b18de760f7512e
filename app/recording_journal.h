#pragma once
// The recordings being written, named in a small file beside the settings (one path a line).
// A recording is named there before its file is created and struck off once the file is
// finished, so whatever the file still names at the next start was left unfinished by a kill,
// a crash or a power cut. The times a recording's camera was away are noted under its name
// ("<file>\tcamera away <start ms>-<end ms>", in the file's own time) until it is struck off.

#include <QString>
#include <QStringList>

// SettingsFolder() + "Vexlo.recordings".
QString RecordingJournalPath();

class RecordingJournal {
 public:
  // Names `file` as being written.
  void Begin(const QString& file);
  // The camera of `file` was away from `startMillis` to `endMillis` into the recording.
  void NoteCameraGap(const QString& file, int64_t startMillis, int64_t endMillis);
  // Strikes off what Begin named in this run: those files are finished.
  void FinishAll();
  // Strikes off one file, such as a recording of an earlier run that has been repaired.
  void Forget(const QString& file);
  // Every file the journal names now.
  QStringList Entries() const;
  // Every line: the files and what is noted under them.
  QStringList Lines() const;

 private:
  QStringList begun_;
};
