#include "app/option_texts.h"

std::string BuildOutputOptionText(const OutputOptionSettings& s) {
  const std::string frameRate = " -r 1000/" + s.Delay;
  if (s.Extension == ".flv") {
    // flv keeps the container's default codecs.
    return "-s " + s.Width + "x" + s.Height + frameRate;
  }
  std::string text;
  if (!s.Recording) text += " -f rawrgb ";
  if (s.Extension == ".swf") {
    text += " -c:a libmp3lame ";
  } else if (s.HasLibfaac) {
    text += " -c:a libfaac";
  } else {
    text += " -c:a aac -strict experimental";
  }
  text += " -b:a 128k -ar 44100";
  text += " -s " + s.Width + "x" + s.Height;
  // "高画质" is seen in the file: MPEG-4's quantiser 2 keeps far more detail than 6.
  text += s.HighQuality ? " -qscale 2 " : " -qscale 6 ";
  if (s.Extension == ".swf") {
    text += " -b:v 320k" + frameRate;
  } else {
    text += " -c:v mpeg4  -b:v 320k" + frameRate;
  }
  return text;
}

SessionInput BuildVideoInput(bool useVfw, const std::string& delay, const std::string& dshowDeviceName) {
  if (useVfw) return {"0", "-f vfwcapture  -r 1000/" + delay};
  return {dshowDeviceName, "-f dshow -fpsprobesize 0 -probesize 32 "};
}

std::optional<SessionInput> BuildSoundInput(int soundChoice, int audioSystemVersion,
                                            const std::function<int()>& findMicrophoneIndex) {
  if (soundChoice == SoundNone) return std::nullopt;
  int device = -1;
  if (soundChoice == SoundMicrophoneAndPlayback && audioSystemVersion > 5) device = findMicrophoneIndex();
  return SessionInput{std::to_string(device), "-f wavecapture -ar 44100 -ac 2 -sample_fmt s16"};
}

int EvenFrameSize(int size) { return size % 2 != 0 ? size + 1 : size; }
