/*
 * Writes, reads and removes a line-based text journal of SavedLevels, and restores from it.
 * JournalText writes a fixed first line, then path, master, wave and default lines, then one
 * endpoint line per saved endpoint. ReadSoundJournal checks the first line and hands each later
 * line to ReadLine, which fills one SavedLevels field per key. A single line that does not parse
 * rejects the whole journal. The journal is removed only after RestoreRecordingSource answers
 * true, and a journal that cannot be read is removed unread.
 */
#include "audio/sound_journal.h"

#include <QSaveFile>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "audio/recording_source.h"

namespace {

// A journal whose first line differs in any byte is not read at all.
constexpr char kFirstLine[] = "vexlo sound journal 1";

const char* PathWord(SavedLevels::Path path) {
  switch (path) {
    case SavedLevels::Path::Mixer: return "mixer";
    case SavedLevels::Path::Endpoint: return "endpoint";
    case SavedLevels::Path::None: break;
  }
  return "none";
}

std::optional<SavedLevels::Path> PathOfWord(const std::string& word) {
  if (word == "mixer") return SavedLevels::Path::Mixer;
  if (word == "endpoint") return SavedLevels::Path::Endpoint;
  if (word == "none") return SavedLevels::Path::None;
  return std::nullopt;
}

std::string JournalText(const SavedLevels& levels) {
  std::ostringstream text;
  text.precision(17);  // doubles read back exactly
  text << kFirstLine << '\n'
       << "path " << PathWord(levels.SavedBy) << '\n'
       << "master " << levels.MasterLevel << '\n'
       << "wave " << levels.WaveLevel << '\n'
       << "default " << levels.DefaultCapture << '\n';
  for (const SavedEndpoint& endpoint : levels.Endpoints) {
    // The Id comes last: it runs to the end of the line.
    text << "endpoint " << (endpoint.Muted ? 1 : 0) << ' ' << endpoint.Volumes.size();
    // For a muted endpoint with volumes 0.5 and 0.75, the line reads "endpoint 1 2 0.5 0.75 ID".
    for (double volume : endpoint.Volumes) text << ' ' << volume;
    text << ' ' << endpoint.Id << '\n';
  }
  return text.str();
}

std::string RestOfLine(std::istringstream& line) {
  std::string rest;
  // std::ws drops the blanks before the value but keeps blanks inside it, so an Id or default
  // capture that holds spaces reads back whole.
  std::getline(line >> std::ws, rest);
  return rest;
}

bool ReadLine(const std::string& text, SavedLevels& levels) {
  std::istringstream line(text);
  std::string key;
  line >> key;
  if (key == "path") {
    std::string word;
    line >> word;
    const auto path = PathOfWord(word);
    if (!path) return false;
    levels.SavedBy = *path;
    return true;
  }
  if (key == "master") return static_cast<bool>(line >> levels.MasterLevel);
  if (key == "wave") return static_cast<bool>(line >> levels.WaveLevel);
  if (key == "default") {
    levels.DefaultCapture = RestOfLine(line);
    return true;
  }
  if (key == "endpoint") {
    SavedEndpoint endpoint;
    int muted = 0;
    std::size_t count = 0;
    // A missing count, or a count above 64, rejects the line before any room is made for the
    // volumes.
    if (!(line >> muted >> count) || count > 64) return false;
    endpoint.Muted = muted != 0;
    endpoint.Volumes.resize(count);
    for (double& volume : endpoint.Volumes) {
      if (!(line >> volume)) return false;
    }
    endpoint.Id = RestOfLine(line);
    if (endpoint.Id.empty()) return false;
    levels.Endpoints.push_back(std::move(endpoint));
    return true;
  }
  // An unknown key rejects the journal, and so does an empty line, whose key is empty.
  return false;
}

}  // namespace

bool WriteSoundJournal(const std::string& path, const SavedLevels& levels) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const std::string text = JournalText(levels);
  if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
    // Cancelling leaves any journal already at the path as it was.
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

std::optional<SavedLevels> ReadSoundJournal(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  if (!file || !std::getline(file, line) || line != kFirstLine) return std::nullopt;
  SavedLevels levels;
  while (std::getline(file, line)) {
    if (!ReadLine(line, levels)) return std::nullopt;
  }
  return levels;
}

void RemoveSoundJournal(const std::string& path) { std::remove(path.c_str()); }

void RestoreFromSoundJournal(const std::string& path, const SavedLevels& levels) {
  // A false answer keeps the journal, so the next start tries again.
  if (RestoreRecordingSource(levels)) RemoveSoundJournal(path);
}

void RestoreSoundLeftInJournal(const std::string& path) {
  const std::optional<SavedLevels> levels = ReadSoundJournal(path);
  if (levels) {
    RestoreFromSoundJournal(path, *levels);
  } else {
    // A damaged journal cannot be used; it is not kept to fail again.
    RemoveSoundJournal(path);
  }
}
