// A web browser shows the picture of an H.264 mp4 recording and not that of the MPEG-4 default:
// both recordings are loaded into headless Chromium (Debian's "chromium") in one page, which
// writes what each <video> reached into the page that Chromium hands back.

#include "tests/encoder/encoder_test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>

#include <fstream>

namespace {

constexpr const char* kPlaybackPage = R"(<!DOCTYPE html>
<html><body>
<video id="mpeg4" src="mpeg4.mp4" muted preload="auto"></video>
<video id="h264" src="h264.mp4" muted preload="auto"></video>
<pre id="result"></pre>
<script>
const outcome = {};
function show() {
  document.getElementById('result').textContent =
      Object.keys(outcome).sort().map(id => id + ': ' + outcome[id]).join('\n');
}
for (const video of document.querySelectorAll('video')) {
  video.addEventListener('loadeddata', () => {
    outcome[video.id] = 'loadeddata ' + video.videoWidth + 'x' + video.videoHeight;
    show();
  });
  video.addEventListener('error', () => {
    outcome[video.id] = 'error ' + (video.error ? video.error.code : '?');
    show();
  });
}
</script>
</body></html>
)";

// What the page says a video reached ("loadeddata 640x480", "error 4"), empty when nothing.
QString Outcome(const QString& dom, const QString& id) {
  const QRegularExpression line(QRegularExpression::escape(id) + ": ([^\\n<]*)");
  const QRegularExpressionMatch match = line.match(dom);
  return match.hasMatch() ? match.captured(1) : QString();
}

TEST(BrowserPlayback, ChromiumShowsTheH264PictureAndNotTheMpeg4One) {
  const QString chromium = QStandardPaths::findExecutable("chromium");
  if (chromium.isEmpty()) GTEST_SKIP() << "no chromium";
  TempFolder folder;
  ASSERT_NO_FATAL_FAILURE(RecordGenerated(folder.Path() / "mpeg4.mp4",
                                          " -c:a aac -strict experimental -b:a 128k -ar 44100 -s 640x480 -qscale 6  "
                                          "-c:v mpeg4  -b:v 320k -r 1000/40",
                                          2));
  ASSERT_NO_FATAL_FAILURE(RecordGenerated(folder.Path() / "h264.mp4", kH264RecordingOptions, 2));
  const auto page = folder.Path() / "playback.html";
  std::ofstream(page) << kPlaybackPage;

  QProcess browser;
  const QString profile = QString::fromStdString((folder.Path() / "profile").string());
  browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync", "--no-first-run",
                           "--user-data-dir=" + profile, "--autoplay-policy=no-user-gesture-required",
                           "--virtual-time-budget=10000", "--dump-dom",
                           "file://" + QString::fromStdString(page.string())});
  ASSERT_TRUE(browser.waitForFinished(120'000)) << "chromium did not finish";
  const QString dom = QString::fromUtf8(browser.readAllStandardOutput());

  EXPECT_EQ(Outcome(dom, "h264"), "loadeddata 640x480") << dom.toStdString();
  // Chromium decodes no MPEG-4 Part 2: at most the sound loads, never a picture.
  EXPECT_NE(Outcome(dom, "mpeg4"), "loadeddata 640x480") << dom.toStdString();
  EXPECT_FALSE(Outcome(dom, "mpeg4").isEmpty()) << "the MPEG-4 file was never tried: " << dom.toStdString();
}

}  // namespace
