// Start-up, restart and close of the main window.

#include "window_fixture.h"

#include "app/button_edit.h"
#include "app/capture_session.h"
#include "app/radio_group.h"
#include "app/skin.h"
#include "tests/modal_dialogs.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>

#include <cerrno>

namespace {

QRect WorkArea(const QWidget& window) { return window.screen()->availableGeometry(); }

const QStringList kKeptKeys = {"left",    "top",          "width", "height",        "E_bmp", "e_index",
                               "E_avi",   "cb_bmp",       "cb_file", "e_frame",     "se1",   "se2",
                               "CheckBox1", "RadioButton1", "RadioButton2", "rg",   "rg1",   "RzButtonEdit1",
                               "chk1",    "rg3",          "chk2",  "RzButtonEdit2"};

}  // namespace

TEST_F(WindowTest, FirstStartShowsTheDefaultsOverTheWholeWorkArea) {
  auto window = std::make_unique<TF_main>();
  window->PageControl1->setCurrentIndex(1);
  window->setGeometry(120, 80, 400, 300);
  EXPECT_EQ(window->cb_file->currentIndex(), -1) << "nothing is chosen before the first start";
  windows_.push_back(std::move(window));
  TF_main& started = *windows_.back();
  started.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !started.Timer1->isActive(); }, 5000));

  EXPECT_EQ(started.windowTitle(), "Quillon ver:2.09");
  EXPECT_EQ(started.cb_file->currentText(), "mp4");
  EXPECT_EQ(started.cb_bmp->currentText(), "jpg");
  EXPECT_TRUE(started.N29->isChecked());
  EXPECT_EQ(started.PageControl1->currentIndex(), 0);
  EXPECT_EQ(started.e_index->text(), "001");
  EXPECT_EQ(started.E_bmp->text(), QDir::homePath() + "/QoImage/");
  EXPECT_EQ(started.E_avi->text(), QDir::homePath() + "/QoRecord/default");
  EXPECT_EQ(started.frameGeometry(), WorkArea(started));
  EXPECT_TRUE(SkinActive(&started));
  EXPECT_FALSE(started.StatusText().isEmpty());
  EXPECT_EQ(started.StatusText(), started.IdleStatusText());

  const QImage& builtIn = started.Session().Pictures().BuiltInPhotoFrame();
  EXPECT_EQ(builtIn.size(), QSize(640, 480));
  EXPECT_EQ(builtIn.format(), QImage::Format_BGR888);
}

TEST_F(WindowTest, BuiltInPhotoFrameHasAWhiteOvalOpeningAndAnOpaqueBorder) {
  TF_main& window = StartWindow();
  const QImage& frame = window.Session().Pictures().BuiltInPhotoFrame();
  ASSERT_EQ(frame.size(), QSize(640, 480));
  const QRgb white = qRgb(255, 255, 255);
  EXPECT_EQ(frame.pixel(320, 240), white) << "the centre lets the video through";
  EXPECT_EQ(frame.pixel(320, 100), white);
  int whiteOutsideOpening = 0;
  for (int y = 0; y < frame.height(); ++y) {
    for (int x = 0; x < frame.width(); ++x) {
      const double dx = (x - 320.0) / 240.0, dy = (y - 240.0) / 192.0;  // just outside the oval
      if (dx * dx + dy * dy > 1.0 && frame.pixel(x, y) == white) ++whiteOutsideOpening;
    }
  }
  EXPECT_EQ(whiteOutsideOpening, 0) << "no border pixel may let the video through";
}

TEST_F(WindowTest, KeptValuesSurviveARestartAndStoredBoundsAreNotApplied) {
  TF_main& first = StartWindow();
  first.E_bmp->setText("/srv/pictures/");
  first.e_index->setText("042");
  first.E_avi->setText("/srv/video/talk");
  first.cb_bmp->setCurrentIndex(1);
  first.cb_file->setCurrentIndex(2);
  first.e_frame->setValue(100);
  first.se1->setValue(800);
  first.se2->setValue(600);
  first.CheckBox1->setChecked(true);
  first.RadioButton2->setChecked(true);
  first.rg->setItemIndex(3);
  first.rg1->setItemIndex(7);
  first.RzButtonEdit1->setText("/srv/logo.png");
  first.chk1->setChecked(true);
  first.rg3->setItemIndex(2);
  first.chk2->setChecked(true);
  first.RzButtonEdit2->setText("  水印 text");
  first.N29->trigger();  // photo frame off
  first.close();

  QSettings(SettingsPath(), QSettings::IniFormat).setValue("F_main/left", 300);
  QSettings(SettingsPath(), QSettings::IniFormat).setValue("F_main/width", 200);

  TF_main& second = StartWindow();
  EXPECT_EQ(second.E_bmp->text(), "/srv/pictures/");
  EXPECT_EQ(second.e_index->text(), "042");
  EXPECT_EQ(second.E_avi->text(), "/srv/video/talk");
  EXPECT_EQ(second.cb_bmp->currentText(), "bmp");
  EXPECT_EQ(second.cb_file->currentText(), "flv");
  EXPECT_EQ(second.e_frame->value(), 100);
  EXPECT_EQ(second.se1->value(), 800);
  EXPECT_EQ(second.se2->value(), 600);
  EXPECT_TRUE(second.CheckBox1->isChecked());
  EXPECT_TRUE(second.RadioButton2->isChecked());
  EXPECT_FALSE(second.RadioButton1->isChecked());
  EXPECT_EQ(second.rg->itemIndex(), 3);
  EXPECT_EQ(second.rg1->itemIndex(), 7);
  EXPECT_EQ(second.RzButtonEdit1->text(), "/srv/logo.png");
  EXPECT_TRUE(second.chk1->isChecked());
  EXPECT_EQ(second.rg3->itemIndex(), 2);
  EXPECT_TRUE(second.chk2->isChecked());
  EXPECT_EQ(second.RzButtonEdit2->text(), "  水印 text");
  EXPECT_FALSE(second.N29->isChecked());
  EXPECT_EQ(second.frameGeometry(), WorkArea(second));
}

// The text watermark's font and colour, chosen in the dialogs the user sees, are those of the
// next start; stored values that do not read as a font or a colour leave the defaults.
TEST_F(WindowTest, TheTextWatermarksFontAndColourSurviveARestart) {
  TF_main& first = StartWindow();
  const QFont defaultFont = first.RzButtonEdit2->TextFont();
  const QColor defaultColour = first.RzButtonEdit2->palette().color(QPalette::Text);
  QFont chosen = defaultFont;
  chosen.setPointSize(28);
  chosen.setBold(true);
  OnNextModal([chosen](QWidget* modal) {
    auto* fonts = qobject_cast<QFontDialog*>(modal);
    ASSERT_NE(fonts, nullptr);
    fonts->setCurrentFont(chosen);
    OnNextModal([](QWidget* next) {
      auto* colours = qobject_cast<QColorDialog*>(next);
      ASSERT_NE(colours, nullptr);
      colours->setCurrentColor(QColor(12, 200, 34));
      colours->accept();
    });
    fonts->accept();
  });
  first.RzButtonEdit2->button()->click();
  const QFont selected = first.RzButtonEdit2->TextFont();
  ASSERT_EQ(selected.pointSize(), 28);
  ASSERT_TRUE(selected.bold());
  first.close();

  TF_main& second = StartWindow();
  const auto sameLook = [](const QFont& a, const QFont& b) {
    return a.family() == b.family() && a.pointSize() == b.pointSize() && a.weight() == b.weight() &&
           a.italic() == b.italic();
  };
  EXPECT_TRUE(sameLook(second.RzButtonEdit2->TextFont(), selected)) << second.RzButtonEdit2->TextFont().toString().toStdString();
  EXPECT_EQ(second.RzButtonEdit2->palette().color(QPalette::Text), QColor(12, 200, 34));
  EXPECT_EQ(second.HookControls().WatermarkTextColor, 12 + 200 * 256 + 34 * 65536);
  EXPECT_TRUE(sameLook(second.HookControls().WatermarkFont, selected));
  second.close();

  QSettings(SettingsPath(), QSettings::IniFormat).setValue("watermark/text_font", "not a font,,,");
  QSettings(SettingsPath(), QSettings::IniFormat).setValue("watermark/text_color", "no colour");
  TF_main& third = StartWindow();
  EXPECT_TRUE(sameLook(third.RzButtonEdit2->TextFont(), defaultFont)) << third.RzButtonEdit2->TextFont().toString().toStdString();
  EXPECT_EQ(third.RzButtonEdit2->palette().color(QPalette::Text), defaultColour);
}

// Values edited by hand out of their range come back as the defaults, not the extremes; values
// in range come back as stored.
TEST_F(WindowTest, StoredSizesAndDelaysOutOfRangeGiveTheDefaults) {
  const struct {
    const char* key;
    const char* stored;
    int expected;
  } cases[] = {
      {"e_frame", "-40", 40}, {"e_frame", "100", 100}, {"e_frame", "abc", 40},
      {"se1", "7", 640},      {"se1", "3000", 3000},  {"se2", "100000", 480},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    QSettings(SettingsPath(), QSettings::IniFormat).setValue(QStringLiteral("F_main/") + c.key, c.stored);
    TF_main& window = StartWindow();
    EXPECT_EQ(window.findChild<QSpinBox*>(c.key)->value(), c.expected);
    window.close();
    QSettings(SettingsPath(), QSettings::IniFormat).remove(QStringLiteral("F_main/") + c.key);
  }
}

// A stored picture number that is not a number would name every still alike; it gives way to
// the first number.
TEST_F(WindowTest, AStoredPictureNumberThatIsNotANumberGivesWayToTheFirst) {
  for (const char* stored : {"abc", "-5"}) {
    SCOPED_TRACE(stored);
    QSettings(SettingsPath(), QSettings::IniFormat).setValue("F_main/e_index", stored);
    TF_main& window = StartWindow();
    EXPECT_EQ(window.e_index->text(), "001");
    EXPECT_EQ(window.Session().PictureNumber(), "001");
    window.close();
  }
}

TEST_F(WindowTest, CameraNodesThatCannotBeOpenedAreNamedWithTheReason) {
  DeviceCatalog catalog;
  catalog.UnopenableVideo = {{"/dev/video0", EACCES}, {"/dev/video2", EBUSY}};
  platform_.SetDevices(catalog);
  StartWindow();

  ASSERT_EQ(messages_.size(), 1u);
  const QStringList lines = messages_[0].text.split("\r\n");
  ASSERT_EQ(lines.size(), 3) << messages_[0].text.toStdString();
  EXPECT_EQ(lines[0], "摄像头无法打开");
  EXPECT_TRUE(lines[1].startsWith("/dev/video0: ")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].contains("video 组")) << lines[1].toStdString();
  EXPECT_TRUE(lines[2].startsWith("/dev/video2: ")) << lines[2].toStdString();
  EXPECT_FALSE(lines[2].contains("video 组")) << lines[2].toStdString();
}

// A sandboxed start whose camera portal said no: the user learns where to allow the cameras.
TEST_F(WindowTest, ACameraPortalThatRefusedIsNamedWithWhatToAllow) {
  DeviceCatalog catalog;
  catalog.CameraPortalRefused = true;
  platform_.SetDevices(catalog);
  StartWindow();

  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].text.contains("org.freedesktop.portal.Camera")) << messages_[0].text.toStdString();
  EXPECT_TRUE(messages_[0].text.contains("允许 Vexlo 使用摄像头")) << messages_[0].text.toStdString();
  EXPECT_NE(messages_[0].text, "没有安装摄像头!");
}

TEST_F(WindowTest, WithoutCameraTellsTheUserAndClosesWithTheValuesSaved) {
  WithCamera(false);
  TF_main& window = StartWindow();

  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].text, "没有安装摄像头!");
  EXPECT_EQ(messages_[0].title, "提示");
  EXPECT_EQ(messages_[0].owner, &window);
  EXPECT_FALSE(window.isVisible());
  EXPECT_FALSE(SkinActive(&window));

  QSettings stored(SettingsPath(), QSettings::IniFormat);
  stored.beginGroup("F_main");
  for (const QString& key : kKeptKeys) EXPECT_TRUE(stored.contains(key)) << key.toStdString();
  EXPECT_FALSE(stored.contains("N29")) << "the photo-frame switch is read only with a camera";
  EXPECT_EQ(stored.value("cb_file").toInt(), 0);
  EXPECT_TRUE(window.Session().Pictures().BuiltInPhotoFrame().isNull()) << "bitmaps are freed at close";
}

TEST_F(WindowTest, ExitButtonAndMenuCloseTheWindowAndSaveTheValues) {
  for (const char* exit : {"B_exit", "N2"}) {
    SCOPED_TRACE(exit);
    QFile::remove(SettingsPath());
    TF_main& window = StartWindow();
    window.E_avi->setText(QString("/srv/") + exit);
    if (auto* button = window.findChild<QPushButton*>(exit)) {
      button->click();
    } else {
      window.findChild<QAction*>(exit)->trigger();
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(Stored("F_main/E_avi").toString(), QString("/srv/") + exit);
  }
}

TEST_F(WindowTest, DamagedSettingsFilesNeverStopTheProgram) {
  struct Case {
    const char* name;
    QByteArray content;
  };
  const Case cases[] = {
      {"binary garbage", QByteArray("\x00\xff\xfe[F_main\x01\n\x80\x81=\x00\x00zz", 18)},
      {"malformed lines", "[F_main\nse1\n=42\n[image]]\nframe_file\n"},
      {"values out of range",
       "[F_main]\nse1=99999999\ne_frame=-7\nrg1=42\nrg=-9\ncb_file=-5\ncb_bmp=17\nN29=banana\nchk1=maybe\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(SettingsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.content);
    file.close();

    TF_main& window = StartWindow();
    EXPECT_TRUE(window.isVisible());
    EXPECT_GE(window.se1->value(), 50);
    EXPECT_LE(window.se1->value(), 3000);
    EXPECT_GE(window.e_frame->value(), 1);
    EXPECT_GE(window.rg1->itemIndex(), -1);
    EXPECT_LT(window.rg1->itemIndex(), 9);
    EXPECT_GE(window.cb_file->currentIndex(), 0);
    EXPECT_GE(window.cb_bmp->currentIndex(), 0);
    EXPECT_TRUE(window.N29->isChecked()) << "an unreadable switch keeps its design state";
    window.close();
  }
}

TEST_F(WindowTest, VideoCodecChoiceIsKeptAndAnOlderSettingsFileMeansMpeg4) {
  {
    QSettings older(SettingsPath(), QSettings::IniFormat);
    older.setValue("F_main/cb_file", 1);
    older.setValue("F_main/E_avi", "/srv/video/old");
  }
  TF_main& first = StartWindow();
  ASSERT_EQ(first.cb_codec->count(), 2);
  EXPECT_EQ(first.cb_codec->itemText(0), "MPEG-4");
  EXPECT_EQ(first.cb_codec->itemText(1), "H.264");
  EXPECT_EQ(first.E_avi->text(), "/srv/video/old");
  EXPECT_EQ(first.cb_codec->currentText(), "MPEG-4") << "a file written before the choice existed";
  first.cb_codec->setCurrentIndex(1);
  first.close();
  EXPECT_EQ(Stored("F_main/cb_codec").toInt(), 1);

  TF_main& second = StartWindow();
  EXPECT_EQ(second.cb_codec->currentText(), "H.264");
  EXPECT_EQ(ReadSessionSettings(second).VideoCodec, VideoCodecChoice::H264);
}

TEST_F(WindowTest, VideoCodecChoiceIsShownDisabledForSwfOnly) {
  TF_main& window = StartWindow();
  for (const char* container : {"mp4", "avi", "flv", "swf", "mp4"}) {
    window.cb_file->setCurrentText(container);
    EXPECT_EQ(window.cb_codec->isEnabled(), QString(container) != "swf") << container;
  }
}

TEST_F(WindowTest, UnwritableSettingsFileStillLetsTheWindowStartAndClose) {
  // A folder where the file should be: no process, root included, can write it.
  ASSERT_TRUE(QDir().mkpath(SettingsPath()));
  TF_main& window = StartWindow();
  EXPECT_TRUE(window.isVisible());
  window.N29->trigger();
  window.close();
  EXPECT_FALSE(window.isVisible());
}

// The status text and the connection's text share one panel: a long status (a recording's end
// with a long path) is shortened in the middle so that it ends before the connection's text
// begins, keeps the file's name in sight, and is read whole from the tool tip; a short one is
// shown as it is.
TEST_F(WindowTest, ALongStatusGivesWayToTheConnectionsTextAndIsReadWholeFromItsTip) {
  TF_main& window = StartWindow();
  window.SetConnectionText(QStringLiteral("已连接:0小时12分34秒 图片个数:18000"));
  const QString end = QStringLiteral("录像结束,共录制0小时12分34秒,保存为 ") + QStringLiteral("/home/user/") +
                      QString("很长的文件夹名/").repeated(20) + QStringLiteral("家庭聚会 (2).mp4");
  window.SetStatusText(end);
  QApplication::processEvents();
  const QString shown = window.Panel3->text();
  EXPECT_EQ(window.StatusText(), end);
  EXPECT_EQ(window.Panel3->toolTip(), end);
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("家庭聚会 (2).mp4"))) << shown.toStdString();
  // A framed label starts its text half an "x" in.
  const QFontMetrics metrics = window.Panel3->fontMetrics();
  const int textRight =
      window.Panel3->contentsRect().left() + metrics.horizontalAdvance(QLatin1Char('x')) / 2 + metrics.horizontalAdvance(shown);
  EXPECT_LT(textRight, window.Label4->geometry().left());

  // The window made narrower shortens it further; a short status is whole and has no tip.
  window.resize(window.width() - 300, window.height());
  QApplication::processEvents();
  EXPECT_LT(window.Panel3->fontMetrics().horizontalAdvance(window.Panel3->text()),
            window.fontMetrics().horizontalAdvance(shown));
  window.SetStatusText(QStringLiteral("就绪"));
  EXPECT_EQ(window.Panel3->text(), QStringLiteral("就绪"));
  EXPECT_TRUE(window.Panel3->toolTip().isEmpty());
}
