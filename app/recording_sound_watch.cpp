/*
 * Watches a recording's input for the user. Start reads the sound server's state of the input and
 * names a muted or zero-volume input at once. A 100 ms timer then checks the latest peak of both
 * recorded parts. heard_ and silenceWarned_ let the silence warning appear at most once per
 * recording, and never after sound has been heard. SetWarning calls back only when the text
 * actually changes.
 */
#include "app/recording_sound_watch.h"

#include "app/session_messages.h"
#include "audio/recorded_source.h"
#include "platform/sound_level_meter.h"

#include <algorithm>

namespace {

constexpr int kCheckMilliseconds = 100;
constexpr qint64 kSilenceAllowedMilliseconds = 3000;

// The loudest of the parts being recorded in the latest twentieth of a second.
std::optional<float> LatestPeakDb() {
  std::optional<float> loudest;
  // Parts without a latest level are skipped, and with none at all the result is empty; for
  // example, -70 and -50 dBFS give -50.
  for (RecordedPart part : {RecordedPart::First, RecordedPart::Second}) {
    if (const auto level = RecordedSoundMeter(part).Latest()) loudest = std::max(loudest.value_or(kSilenceDb), level->PeakDb);
  }
  return loudest;
}

}  // namespace

RecordingSoundWatch::RecordingSoundWatch(std::function<void()> warningChanged)
    : warningChanged_(std::move(warningChanged)) {
  timer_.setInterval(kCheckMilliseconds);
  connect(&timer_, &QTimer::timeout, this, &RecordingSoundWatch::Check);
}

void RecordingSoundWatch::Start(const QString& fallbackDescription) {
  const auto state = ReadRecordedSourceState();
  // Without a server state, the caller's description names the input, and no mute or volume
  // warning is given.
  description_ = state ? QString::fromStdString(state->Description) : fallbackDescription;
  silenceWarned_ = false;
  heard_ = false;
  sinceStart_.start();
  timer_.start();
  if (state && state->Muted) {
    SetWarning(MutedInputText(description_));
  } else if (state && state->VolumeZero) {
    SetWarning(ZeroVolumeInputText(description_));
  } else {
    SetWarning(QString());
  }
}

void RecordingSoundWatch::Stop() {
  timer_.stop();
  SetWarning(QString());
}

void RecordingSoundWatch::ShowNote(const QString& note) { SetWarning(note); }

bool RecordingSoundWatch::SoundHeard() {
  for (RecordedPart part : {RecordedPart::First, RecordedPart::Second}) {
    const SoundLevelMeter& meter = RecordedSoundMeter(part);
    // Uses each open meter's loudest peak rather than its latest, so one loud moment at any time
    // counts.
    if (meter.IsOpen() && meter.LoudestPeakDb() >= kSilenceFloorDb) return true;
  }
  return false;
}

void RecordingSoundWatch::Check() {
  const std::optional<float> peak = LatestPeakDb();
  // Sound at or above -60 dBFS clears any warning, including a muted-input warning or a note set
  // by ShowNote.
  if (peak && *peak >= kSilenceFloorDb) {
    // Sound has arrived: whatever kept it away has been put right.
    heard_ = true;
    SetWarning(QString());
    return;
  }
  // Fires only after 3000 ms of the recording have passed with no sound heard.
  if (!heard_ && !silenceWarned_ && sinceStart_.elapsed() >= kSilenceAllowedMilliseconds) {
    silenceWarned_ = true;
    // A muted or silenced input has been named already.
    if (warning_.isEmpty()) SetWarning(SilentInputText(description_));
  }
}

void RecordingSoundWatch::SetWarning(const QString& warning) {
  // While sound flows, Check clears the already empty warning every 100 ms; this comparison keeps
  // warningChanged_ from firing each time.
  if (warning == warning_) return;
  warning_ = warning;
  warningChanged_();
}
