#pragma once
// The real window with the test camera and microphone, everything it writes in a temporary home
// folder, and the helpers that check what it recorded by decoding it with the ffmpeg tools.

#include "app/capture_session.h"
#include "app/main_window.h"
#include "app/message_box.h"
#include "app/radio_group.h"
#include "app/button_edit.h"
#include "app/window_services.h"
#include "tests/decode_errors.h"
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <mutex>


// Keeps the window's event loop running until the condition holds or the time is up.
inline bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

inline void RunEventsFor(int milliseconds) {
  WaitFor([] { return false; }, milliseconds);
}

struct ProbedStream {
  QString type;
  double duration = 0;
  long long frames = 0;  // decoded
  QString codec;
};

// Streams of a media file as ffprobe decodes them, and the file's duration.
inline std::vector<ProbedStream> Probe(const QString& file, double* formatDuration) {
  QProcess probe;
  probe.start("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                          "format=duration:stream=codec_type,codec_name,duration,nb_read_frames", "-of", "json", file});
  probe.waitForFinished(60'000);
  const QJsonObject root = QJsonDocument::fromJson(probe.readAllStandardOutput()).object();
  *formatDuration = root["format"].toObject()["duration"].toString().toDouble();
  std::vector<ProbedStream> streams;
  for (const QJsonValue& stream : root["streams"].toArray()) {
    const QJsonObject fields = stream.toObject();
    streams.push_back({fields["codec_type"].toString(), fields["duration"].toString().toDouble(),
                       fields["nb_read_frames"].toString().toLongLong(), fields["codec_name"].toString()});
  }
  return streams;
}

inline QImage DecodedFrameAt(const QString& file, double seconds, const QString& picture) {
  QProcess extract;
  extract.start("ffmpeg", {"-v", "error", "-ss", QString::number(seconds), "-i", file, "-frames:v", "1", "-y", picture});
  extract.waitForFinished(60'000);
  return QImage(picture);
}

// Peak signal-to-noise ratio of a picture against a reference of the same size, over red, green
// and blue, in dB.
inline double Psnr(const QImage& picture, const QImage& reference) {
  const QImage a = picture.convertToFormat(QImage::Format_RGB32), b = reference.convertToFormat(QImage::Format_RGB32);
  double squares = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) squares += double(d) * d;
    }
  }
  const double meanSquare = squares / (3.0 * a.width() * a.height());
  return meanSquare == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / meanSquare);
}

inline int ColourDistance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

inline const QColor kWatermarkOrange(255, 128, 0);  // in neither the test pattern nor the photo frame

// Orange pixels (every second row and column) inside and outside a region of a picture.
struct OrangeCount {
  int inside = 0;
  int outside = 0;
};

inline OrangeCount CountOrange(const QImage& picture, const QRect& region) {
  OrangeCount count;
  for (int y = 0; y < picture.height(); y += 2) {
    for (int x = 0; x < picture.width(); x += 2) {
      const bool orange = ColourDistance(picture.pixelColor(x, y), kWatermarkOrange) < 90;
      (region.contains(x, y) ? count.inside : count.outside) += orange;
    }
  }
  return count;
}

// A message in the user's words: once the names it quotes (files, devices) are taken out, no
// word of English (an engine's or FFmpeg's text, "dshow:") is left.
inline ::testing::AssertionResult InUsersWords(const QString& message, const QStringList& quotedNames) {
  QString rest = message;
  for (const QString& name : quotedNames) rest.remove(name);
  static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,}"));
  if (!rest.contains(english)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "English in: " << message.toStdString();
}

// Sets the "immutable" flag of a file or folder while it lives (a folder then takes no new file,
// even from root), where the file system and the user's rights allow it (root on ext4 and the like).
class ImmutableEntry {
 public:
  explicit ImmutableEntry(const QString& path) : path_(path) { applied_ = SetImmutable(true); }
  ~ImmutableEntry() {
    if (applied_) SetImmutable(false);
  }
  bool applied() const { return applied_; }

 private:
  bool SetImmutable(bool on) {
    const int fd = open(QFile::encodeName(path_).constData(), O_RDONLY);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return ok;
  }
  QString path_;
  bool applied_ = false;
};

class SessionEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One home for the whole program, so the FFmpeg libraries are deployed only once.
    home_ = new QTemporaryDir;
    qputenv("HOME", QFile::encodeName(home_->path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_->filePath(".config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_->filePath(".local/share")));
    qputenv("VEXLO_TEST_DEVICES", "1");
    // The test program carries no libraries to deploy: the engine binds to the installed FFmpeg.
    TFFEncoder loader;
    ASSERT_TRUE(loader.LoadLibraries("")) << loader.LastErrorText();
  }
  static void TearDownTestSuite() {
    delete home_;
    home_ = nullptr;
  }

  void SetUp() override {
    QDir(home_->path()).removeRecursively();
    QDir().mkpath(home_->path());
    services_.SettingsFolder = settings_.path();
    services_.ShowMessageBox = [this](const MessageBoxRequest& request) { messages_ << request.text; };
    window_ = std::make_unique<TF_main>();
  }

  void TearDown() override {
    window_->close();
    window_.reset();
  }

  // Shows the window and waits for its own start-up to connect and frames to arrive.
  void StartPreview() {
    window_->show();
    ASSERT_TRUE(WaitFor([this] { return window_->Label4->text().startsWith(QStringLiteral("已连接:")); }, 30'000))
        << "no preview; messages: " << messages_.join(" | ").toStdString();
  }

  // A folder below a plain file, which nobody can create; with its trailing slash.
  QString UncreatableFolder() const {
    QFile blocker(home_->filePath("plain-file"));
    blocker.open(QIODevice::WriteOnly);
    return home_->filePath("plain-file/sub/");
  }

  QString RecordingFile() const { return window_->E_avi->text() + "." + window_->cb_file->currentText(); }

  // The file the last recording went to, as the status bar names it after the stop.
  QString SavedRecordingFile() const {
    const QString marker = QStringLiteral(",保存为 ");
    const QString status = window_->StatusText();
    return status.contains(marker) ? status.mid(status.indexOf(marker) + marker.size()) : QString();
  }

  void PutOldFileAtRecordingPath(const QByteArray& content) {
    QDir().mkpath(home_->path() + "/QoRecord");
    QFile old(RecordingFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(content);
  }

  // A still of a frame drawn from now on (one whose hook began before a change may still be on its
  // way), as saved under the number the box showed; null when none came.
  QImage TakeStill() {
    const std::atomic<int32_t>& frameCount = window_->Session().HookState().FrameCount;
    const int32_t seen = frameCount;
    if (!WaitFor([&] { return frameCount >= seen + 2; }, 10'000)) return QImage();
    const QString number = window_->e_index->text();
    const QString next = QString::number(number.toInt() + 1).rightJustified(3, QLatin1Char('0'));
    window_->B_bmp->click();
    if (!WaitFor([&] { return window_->e_index->text() == next; }, 10'000)) return QImage();
    return QImage(window_->E_bmp->text() + number + "." + window_->cb_bmp->currentText());
  }

  // A large bold orange text watermark at the given position of "文字水印位置".
  void SetOrangeTextWatermark(int position) {
    window_->chk2->setChecked(true);
    window_->rg3->setItemIndex(position);
    QFont font = window_->RzButtonEdit2->TextFont();
    font.setPixelSize(72);
    font.setBold(true);
    window_->RzButtonEdit2->SetTextFont(font);
    QPalette palette = window_->RzButtonEdit2->palette();
    palette.setColor(QPalette::Text, kWatermarkOrange);
    window_->RzButtonEdit2->setPalette(palette);
    window_->RzButtonEdit2->setText("MMMM");
  }

  void ExpectCompleteRecordingOfAtLeastOneSecond() {
    double duration = 0;
    Probe(RecordingFile(), &duration);
    EXPECT_GT(duration, 0.8);
    EXPECT_EQ(DecodeErrors(RecordingFile()), QString());
  }

  static inline QTemporaryDir* home_ = nullptr;
  QTemporaryDir settings_;
  QStringList messages_;
  WindowServices services_;
  ScopedWindowServices installedServices_{services_};
  std::unique_ptr<TF_main> window_;
};

