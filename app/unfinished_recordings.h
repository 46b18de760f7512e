#pragma once
// Repairs the recordings that an earlier run left unfinished (the journal still names them):
// each is rewritten in place into a complete file with its index and duration, on a thread of
// its own so the window stays responsive, and the outcome comes back as a status text on the
// window's thread.

#include "app/recording_journal.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

class UnfinishedRecordings : public QObject {
  Q_OBJECT

 public:
  // Takes the journal's entries now, before this run names its own recordings there.
  explicit UnfinishedRecordings(RecordingJournal& journal);
  // A repair still running is cancelled: its file stays as it was and is repaired next time.
  ~UnfinishedRecordings() override;

  // Starts the repairs, once; the engine module must be loaded. `report` receives the status
  // text on the window's thread when there was anything to repair.
  void Start(std::function<void(const QString&)> report);
  // Serves the window's events until the repairs are over, so that no recording starts over a
  // file being repaired.
  void WaitUntilDone();

 private:
  struct Outcome {
    QStringList repaired;
    QStringList failed;  // nothing in them could be read
    QStringList gone;    // no longer there
  };
  void Finished(const Outcome& outcome);

  RecordingJournal& journal_;
  QStringList files_;
  std::function<void(const QString&)> report_;
  bool started_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};
