#include "app/recording_journal.h"

#include "app/settings_file.h"

#include <QFile>
#include <QSaveFile>

namespace {

void WriteEntries(const QStringList& entries) {
  const QString path = RecordingJournalPath();
  if (entries.isEmpty()) {
    QFile::remove(path);
    return;
  }
  // Replaced whole, so a kill while writing leaves the old list, never half of one.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write((entries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
  file.commit();
}

}  // namespace

QString RecordingJournalPath() { return SettingsFolder() + QStringLiteral("Vexlo.recordings"); }

QStringList RecordingJournal::Entries() const {
  QFile file(RecordingJournalPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void RecordingJournal::Begin(const QString& file) {
  QStringList entries = Entries();
  if (!entries.contains(file)) entries << file;
  WriteEntries(entries);
  begun_ << file;
}

void RecordingJournal::FinishAll() {
  if (begun_.isEmpty()) return;
  QStringList entries = Entries();
  for (const QString& file : begun_) entries.removeAll(file);
  begun_.clear();
  WriteEntries(entries);
}

void RecordingJournal::Forget(const QString& file) {
  QStringList entries = Entries();
  if (entries.removeAll(file) > 0) WriteEntries(entries);
}
