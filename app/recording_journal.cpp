/*
 * Keeps the journal as lines that are read fresh from its file on every call. Each change reads
 * the lines, edits the list and writes it back, or deletes the file when nothing is left. begun_
 * remembers what this object named, so FinishAll strikes off only those files, together with their
 * notes.
 */
#include "app/recording_journal.h"

#include "app/settings_file.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr QChar NoteSeparator = QLatin1Char('\t');

// The file a line names, a note's included.
QString FileOfLine(const QString& line) { return line.section(NoteSeparator, 0, 0); }

void WriteEntries(const QStringList& entries) {
  const QString path = RecordingJournalPath();
  // An empty list removes the file rather than leaving an empty one behind.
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

QStringList RecordingJournal::Lines() const {
  QFile file(RecordingJournalPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList RecordingJournal::Entries() const {
  QStringList files = Lines();
  // Only note lines contain the tab, so dropping them leaves the file names.
  files.removeIf([](const QString& line) { return line.contains(NoteSeparator); });
  return files;
}

void RecordingJournal::Begin(const QString& file) {
  QStringList lines = Lines();
  // A file that is already named is not added a second time.
  if (!lines.contains(file)) lines << file;
  WriteEntries(lines);
  begun_ << file;
}

void RecordingJournal::NoteCameraGap(const QString& file, int64_t startMillis, int64_t endMillis) {
  QStringList lines = Lines();
  // A gap is noted only under a file the journal still names.
  if (!lines.contains(file)) return;
  lines << file + NoteSeparator + QStringLiteral("camera away %1-%2 ms").arg(startMillis).arg(endMillis);
  WriteEntries(lines);
}

void RecordingJournal::FinishAll() {
  if (begun_.isEmpty()) return;
  QStringList lines = Lines();
  // Matching on FileOfLine makes each file's notes go with it.
  lines.removeIf([this](const QString& line) { return begun_.contains(FileOfLine(line)); });
  begun_.clear();
  WriteEntries(lines);
}

void RecordingJournal::Forget(const QString& file) {
  QStringList lines = Lines();
  // The file is rewritten only when at least one line was removed.
  if (lines.removeIf([&](const QString& line) { return FileOfLine(line) == file; }) > 0) WriteEntries(lines);
}
