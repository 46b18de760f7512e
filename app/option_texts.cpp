#include "app/option_texts.h"

#include <algorithm>

namespace {

// libx264's speed and quality, measured with the ffmpeg tool on 10 s of a 1080p30 test pattern
// with temporal noise as a camera gives it: about 0.6 s of CPU a second (MPEG-4 -qscale 6: 0.25),
// so real time on two cores beside the overlays; 56% of the MPEG-4 file at the same SSIM
// (0.963) and 0.4 dB less PSNR. ultrafast makes files as large as MPEG-4's, veryfast takes a
// whole core.
constexpr const char* kH264Preset = "superfast";
constexpr const char* kH264Quality = "26";
// "高画质": a lower rate factor keeps visibly more detail in larger files, as quantiser 2 does for
// MPEG-4.
constexpr const char* kH264FineQuality = "22";
// A key picture every two seconds: a player seeks to any point, and a file cut short by a
// crash decodes from each of its fragments.
constexpr int kKeyFrameMillis = 2000;

std::string AudioCodecText(const OutputOptionSettings& s) {
  return s.HasLibfaac ? " -c:a libfaac" : " -c:a aac -strict experimental";
}

// H.264 in 4:2:0, the form browsers and phones play; the sound as the MPEG-4 default has it.
std::string H264OutputOptionText(const OutputOptionSettings& s) {
  const int keyFrameInterval = std::max(1, kKeyFrameMillis / std::max(1, std::stoi(s.Delay)));
  std::string text = AudioCodecText(s) + " -b:a 128k -ar 44100 -s " + s.Width + "x" + s.Height +
                     " -c:v libx264 -preset " + kH264Preset + " -crf " +
                     (s.HighQuality ? kH264FineQuality : kH264Quality) + " -g " +
                     std::to_string(keyFrameInterval);
  // avi keeps no presentation times: pictures sent out of order would show late against the sound.
  if (s.Extension == ".avi") text += " -bf 0";
  return text + " -pix_fmt yuv420p -r 1000/" + s.Delay;
}

}  // namespace

std::string BuildOutputOptionText(const OutputOptionSettings& s) {
  if (s.H264 && s.Recording && s.Extension != ".swf") return H264OutputOptionText(s);
  const std::string frameRate = " -r 1000/" + s.Delay;
  if (s.Extension == ".flv") {
    // flv keeps the container's default codecs.
    return "-s " + s.Width + "x" + s.Height + frameRate;
  }
  std::string text;
  if (!s.Recording) text += " -f rawrgb ";
  if (s.Extension == ".swf") {
    text += " -c:a libmp3lame ";
  } else {
    text += AudioCodecText(s);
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
                                            const std::function<int()>& findMicrophoneIndex, int chosenCard) {
  if (soundChoice == SoundNone) return std::nullopt;
  int device = -1;
  const bool microphone = soundChoice == SoundMicrophone || soundChoice == SoundMicrophoneAndPlayback;
  if (soundChoice == SoundMicrophoneAndPlayback && audioSystemVersion > 5) {
    device = findMicrophoneIndex();
  } else if (microphone && audioSystemVersion <= 5) {
    device = chosenCard;
  }
  return SessionInput{std::to_string(device), "-f wavecapture -ar 44100 -ac 2 -sample_fmt s16"};
}

int EvenFrameSize(int size) { return size % 2 != 0 ? size + 1 : size; }
