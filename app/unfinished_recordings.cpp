/*
 * Runs the repairs of the journal's leftover recordings on one worker thread, which posts its
 * tally back to this object's thread through a queued call. Finished then joins the thread,
 * forgets the entries in the journal and reports. The destructor and the loop share the cancel
 * flag: a cancelled run returns without posting, so the journal keeps every name for the next
 * start.
 */
#include "app/unfinished_recordings.h"

#include "encoder/recording_repair.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

UnfinishedRecordings::UnfinishedRecordings(RecordingJournal& journal)
    : journal_(journal), files_(journal.Entries()) {}

UnfinishedRecordings::~UnfinishedRecordings() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void UnfinishedRecordings::Start(std::function<void(const QString&)> report) {
  if (started_) return;
  started_ = true;
  report_ = std::move(report);
  if (files_.isEmpty()) {
    done_ = true;
    return;
  }
  // The thread works on its own copy of the list; `this` must outlive it, which the destructor's
  // join ensures.
  thread_ = std::thread([this, files = files_] {
    Outcome outcome;
    for (const QString& file : files) {
      if (cancel_) return;
      if (!QFileInfo::exists(file)) {
        outcome.gone << file;
        continue;
      }
      const RemuxResult result = RepairRecording(file.toStdString(), cancel_);
      // Leaving here skips the posted call, so nothing is forgotten and this file is tried again
      // at the next start.
      if (cancel_) return;
      if (!result.ok)
        std::fprintf(stderr, "Vexlo: %s not repaired: %s\n", qPrintable(file), result.error.c_str());
      (result.ok ? outcome.repaired : outcome.failed) << file;
    }
    // Queued, so Finished runs on this object's thread and may touch the journal and report_
    // there.
    QMetaObject::invokeMethod(this, [this, outcome] { Finished(outcome); }, Qt::QueuedConnection);
  });
}

void UnfinishedRecordings::Finished(const Outcome& outcome) {
  // done_ is set only after the join, so WaitUntilDone cannot return while the worker still runs.
  thread_.join();
  done_ = true;
  // A file that cannot be read is left as it is; trying again at every start would not help.
  for (const QString& file : outcome.repaired + outcome.failed + outcome.gone) journal_.Forget(file);
  QStringList texts;
  if (!outcome.repaired.isEmpty())
    texts << QStringLiteral("已修复上次未正常结束的录像: ") + outcome.repaired.join(QStringLiteral(", "));
  if (!outcome.failed.isEmpty())
    texts << QStringLiteral("上次未正常结束的录像无法修复: ") + outcome.failed.join(QStringLiteral(", "));
  if (!texts.isEmpty() && report_) report_(texts.join(QStringLiteral("; ")));
}

void UnfinishedRecordings::WaitUntilDone() {
  while (started_ && !done_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(5);
  }
}
