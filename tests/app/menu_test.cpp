// The photo-frame, skin and watermark menu items and choosers.

#include "window_fixture.h"

#include "app/button_edit.h"
#include "app/capture_session.h"
#include "app/control_values.h"
#include "app/picture_chooser.h"
#include "app/skin.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QSignalSpy>
#include <QToolButton>

namespace {

// Writes a solid-colour RGB32 picture of the given size to folder/name and returns that path, so a
// test can check both the decoded size and a pixel; for example, 320x200 red reads back as
// qRgb(255, 0, 0) at (5, 5).
QString WritePicture(const QString& folder, const QString& name, QSize size, QColor colour) {
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(colour);
  const QString path = folder + "/" + name;
  picture.save(path);
  return path;
}

// Used as the OnNextModal answer when a dialog should be dismissed; the modal is expected to be a
// QDialog.
void Cancel(QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); }

// Sum of the absolute channel differences, with alpha ignored, ranging from 0 to 765; for example,
// white against (255, 128, 0) gives 0 + 127 + 255 = 382.
int ColourGap(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// Answers the picture chooser in the user's place, one answer per opening.
class PictureChoiceTest : public WindowTest {
 protected:
  // Installs a chooser that hands out the queued answers front first, one per opening, where
  // nullopt stands for a cancelled chooser. An opening with nothing left queued fails the test and
  // answers as cancelled. Each opening must also be owned by the most recently started window.
  void ChoosePictures(std::vector<std::optional<QString>> answers) {
    answers_ = std::move(answers);
    services_.ChoosePicture = [this](QWidget* owner) -> std::optional<QString> {
      EXPECT_EQ(owner, windows_.back().get()) << "the chooser belongs to the window";
      if (answers_.empty()) {
        ADD_FAILURE() << "the chooser opened once too often";
        return std::nullopt;
      }
      // The answer is taken from the front and erased, so answers_.empty() tells a test that the
      // chooser opened at least as many times as it queued answers.
      std::optional<QString> answer = answers_.front();
      answers_.erase(answers_.begin());
      return answer;
    };
  }

  // Answers not yet used. An entry left over means the chooser opened fewer times than expected.
  std::vector<std::optional<QString>> answers_;
};


// The item starts checked, so the first trigger gives unchecked and stores "0", and the second
// gives "1". Each toggle emits HookInputsChanged once, which makes two signals in all.
TEST_F(WindowTest, PhotoFrameSwitchIsWrittenOnEveryToggle) {
  TF_main& window = StartWindow();
  QSignalSpy hookInputs(&window, &TF_main::HookInputsChanged);
  window.N29->trigger();
  EXPECT_FALSE(window.N29->isChecked());
  EXPECT_EQ(Stored("F_main/N29").toString(), "0");
  window.N29->trigger();
  EXPECT_TRUE(window.N29->isChecked());
  EXPECT_EQ(Stored("F_main/N29").toString(), "1");
  EXPECT_EQ(hookInputs.size(), 2) << "the hook's copy follows the switch";
}

// The skin is active exactly while N31 is unchecked. It starts active, so one trigger turns it off
// and a second turns it back on.
TEST_F(WindowTest, SkinIsOnExactlyWhenItsMenuItemIsUnchecked) {
  TF_main& window = StartWindow();
  ASSERT_TRUE(SkinActive(&window));
  window.N31->trigger();
  EXPECT_FALSE(SkinActive(&window));
  window.N31->trigger();
  EXPECT_TRUE(SkinActive(&window));
}

// Accepting a 320x200 red picture makes it the chosen frame at its own size, puts its colour into
// the frame in use, and writes its path under image/frame_file.
TEST_F(PictureChoiceTest, ChosenPhotoFrameReplacesTheFrameAndIsRemembered) {
  TF_main& window = StartWindow();
  const QString picture = WritePicture(folder_.path(), "frame.png", {320, 200}, Qt::red);
  ChoosePictures({picture});
  window.N26->trigger();
  const QImage& chosen = window.Session().Pictures().ChosenPhotoFrame();
  EXPECT_EQ(chosen.size(), QSize(320, 200)) << "decoded as it is";
  EXPECT_EQ(chosen.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(window.Session().Pictures().PhotoFrame().pixel(5, 5), qRgb(255, 0, 0)) << "the frame in use";
  EXPECT_EQ(Stored("image/frame_file").toString(), picture);
}

// A cancelled choice must leave the frame image equal to what it was and must write no
// image/frame_file key at all.
TEST_F(PictureChoiceTest, CancelledPhotoFrameChoiceChangesNothing) {
  TF_main& window = StartWindow();
  const QImage before = window.Session().Pictures().PhotoFrame();
  ChoosePictures({std::nullopt});
  window.N26->trigger();
  EXPECT_EQ(window.Session().Pictures().PhotoFrame(), before);
  EXPECT_FALSE(Stored("image/frame_file").isValid());
}

TEST_F(PictureChoiceTest, UndecodablePhotoFrameIsReportedAndTheFrameKept) {
  TF_main& window = StartWindow();
  // The file holds plain text, so it opens but cannot be decoded as a picture.
  const QString broken = folder_.path() + "/broken.jpg";
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("this is no picture");
  file.close();
  const QImage before = window.Session().Pictures().PhotoFrame();
  // Start-up may already have recorded message boxes; clearing them lets the check below count
  // exactly one report.
  messages_.clear();
  ChoosePictures({broken});
  window.N26->trigger();
  // Exactly one message box: it is owned by the window, and its text starts with a fixed line,
  // then the path, each ended by CRLF.
  ASSERT_EQ(messages_.size(), 1u);
  // Names the file and the reason.
  EXPECT_TRUE(messages_[0].text.startsWith(QStringLiteral("图片文件不能读取\r\n") + broken + "\r\n"))
      << messages_[0].text.toStdString();
  EXPECT_EQ(messages_[0].title, "Quillon");
  EXPECT_EQ(messages_[0].owner, &window);
  EXPECT_EQ(window.Session().Pictures().PhotoFrame(), before);
  EXPECT_FALSE(Stored("image/frame_file").isValid());
}

// The path stored by the first window is read back by a second window on the same settings folder.
// No answers remain queued, so if start-up opened the chooser, the test would fail.
TEST_F(PictureChoiceTest, PhotoFrameChosenInAnEarlierRunIsTakenAtStartUp) {
  const QString picture = WritePicture(folder_.path(), "frame.png", {320, 200}, Qt::red);
  ChoosePictures({picture});
  StartWindow().N26->trigger();
  // Destroys the first window, so the second start depends only on what was written to the
  // settings.
  windows_.clear();

  TF_main& restarted = StartWindow();
  EXPECT_EQ(restarted.Session().Pictures().ChosenPhotoFrame().pixel(5, 5), qRgb(255, 0, 0));
}

TEST_F(PictureChoiceTest, DamagedPhotoFrameFromAnEarlierRunIsReportedAndTheBuiltInOneUsed) {
  const QString broken = folder_.path() + "/broken.jpg";
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("this is no picture");
  file.close();
  // The broken path goes straight into the INI file before any window exists, so the load that
  // fails is the one at start-up.
  QSettings(SettingsPath(), QSettings::IniFormat).setValue("image/frame_file", broken);

  TF_main& window = StartWindow();
  ASSERT_FALSE(messages_.empty());
  EXPECT_TRUE(messages_[0].text.startsWith(QStringLiteral("图片文件不能读取\r\n") + broken + "\r\n"))
      << messages_[0].text.toStdString();
  const SessionPictures& pictures = window.Session().Pictures();
  // The chosen frame stays null, and the frame in use matches the built-in one, compared at pixel
  // (320, 240).
  EXPECT_TRUE(pictures.ChosenPhotoFrame().isNull());
  EXPECT_EQ(pictures.PhotoFrame().pixel(320, 240), pictures.BuiltInPhotoFrame().pixel(320, 240));
}

// Runs both ways of raising the chooser in turn: the edit's button, and a double click at (5, 5)
// inside the edit.
TEST_F(PictureChoiceTest, WatermarkChooserTakesThePathAndLoadsThePicture) {
  TF_main& window = StartWindow();
  const QString picture = WritePicture(folder_.path(), "mark.png", {40, 30}, Qt::blue);
  struct Trigger {
    const char* how;
    std::function<void()> raise;
  };
  const Trigger triggers[] = {
      {"button", [&] { window.RzButtonEdit1->button()->click(); }},
      {"double click", [&] { QTest::mouseDClick(window.RzButtonEdit1, Qt::LeftButton, {}, QPoint(5, 5)); }},
  };
  for (const Trigger& trigger : triggers) {
    SCOPED_TRACE(trigger.how);
    window.RzButtonEdit1->clear();
    // Pictures are cleared each round, so the 40x30 size must come from this round's load.
    window.Session().ClearPictures();
    ChoosePictures({picture});
    trigger.raise();
    EXPECT_TRUE(answers_.empty()) << "the chooser was raised";
    EXPECT_EQ(window.RzButtonEdit1->text(), picture);
    EXPECT_EQ(window.Session().Pictures().Watermark().size(), QSize(40, 30));
  }
}

// Two cancelled answers serve two clicks. Even on a cancel, the path already typed into the edit
// is loaded, so the 12x8 picture becomes the watermark. A zero-byte file at the typed path is
// deleted instead, and the watermark loaded earlier stays.
TEST_F(PictureChoiceTest, CancelledWatermarkChoiceStillLoadsTheTypedPathAndRemovesAnEmptyFile) {
  TF_main& window = StartWindow();
  const QString typed = WritePicture(folder_.path(), "typed.png", {12, 8}, Qt::green);
  window.RzButtonEdit1->setText(typed);
  ChoosePictures({std::nullopt, std::nullopt});
  window.RzButtonEdit1->button()->click();
  EXPECT_EQ(window.Session().Pictures().Watermark().size(), QSize(12, 8));

  const QString empty = folder_.path() + "/empty.png";
  // Creates a zero-byte file; the temporary QFile closes it at the end of the statement.
  QFile(empty).open(QIODevice::WriteOnly);
  window.RzButtonEdit1->setText(empty);
  window.RzButtonEdit1->button()->click();
  EXPECT_FALSE(QFile::exists(empty));
  EXPECT_EQ(window.Session().Pictures().Watermark().size(), QSize(12, 8)) << "the loaded watermark stays";
}

// Three rounds. First, font and colour are both accepted: the font becomes bold, the colour
// orange, and one signal is sent. Second, the font is accepted but the colour rejected: the new
// non-bold font is kept, the colour stays, and a second signal is sent. Third, the font dialog is
// cancelled: nothing changes and no signal is sent.
TEST_F(WindowTest, FontChooserGivesTheTextWatermarkItsFontAndColour) {
  TF_main& window = StartWindow();
  QSignalSpy hookInputs(&window, &TF_main::HookInputsChanged);
  const auto textColour = [&] { return window.RzButtonEdit2->palette().color(QPalette::Text); };
  QFont chosen = window.RzButtonEdit2->TextFont();
  chosen.setPixelSize(31);
  chosen.setBold(true);
  const QColor orange(255, 128, 0);
  // The font dialog, then the colour dialog; `colour` answers the second.
  const auto choose = [&](std::function<void(QColorDialog*)> colour) {
    // colour is copied into the handler because choose returns before any dialog opens, and its
    // parameter would be gone by then. window, chosen and textColour are captured by reference,
    // because they outlive the dialogs.
    OnNextModal([&, colour](QWidget* modal) {
      auto* dialog = qobject_cast<QFontDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->currentFont().family(), window.RzButtonEdit2->TextFont().family()) << "starts from the edit's font";
      dialog->setCurrentFont(chosen);
      // Registered inside the font handler, so it waits for the next modal, which opens only after
      // the font dialog is accepted below.
      OnNextModal([&, colour](QWidget* next) {
        auto* colours = qobject_cast<QColorDialog*>(next);
        ASSERT_NE(colours, nullptr);
        EXPECT_EQ(colours->currentColor(), textColour()) << "starts from the text's colour";
        colour(colours);
      });
      dialog->accept();
    });
  };

  choose([&](QColorDialog* colours) {
    colours->setCurrentColor(orange);
    colours->accept();
  });
  window.RzButtonEdit2->button()->click();
  EXPECT_TRUE(window.RzButtonEdit2->TextFont().bold());
  EXPECT_EQ(textColour(), orange);
  // The colour is packed as red + green*256 + blue*65536, so (255, 128, 0) gives 255 + 32768 =
  // 33023.
  EXPECT_EQ(ReadHookControls(window).WatermarkTextColor, 255 + 128 * 256) << "the watermark is drawn in it";
  EXPECT_EQ(hookInputs.size(), 1);

  // chosen is captured by reference, so the next font dialog is given this non-bold font.
  chosen.setBold(false);
  choose([](QColorDialog* colours) { colours->reject(); });
  window.RzButtonEdit2->button()->click();
  EXPECT_FALSE(window.RzButtonEdit2->TextFont().bold()) << "the confirmed font is kept";
  EXPECT_EQ(textColour(), orange) << "a cancelled colour keeps the colour";
  EXPECT_EQ(hookInputs.size(), 2);

  // The font dialog is rejected, so no colour dialog follows and none is waited for.
  OnNextModal(Cancel);
  QTest::mouseDClick(window.RzButtonEdit2, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(window.RzButtonEdit2->TextFont().bold()) << "a cancelled choice keeps the font";
  EXPECT_EQ(textColour(), orange);
  EXPECT_EQ(hookInputs.size(), 2);

  // The skin starts on, so the first trigger turns it off and the second back on. The hook must
  // still read 33023 after each.
  for (bool skin : {false, true}) {
    window.N31->trigger();
    EXPECT_EQ(ReadHookControls(window).WatermarkTextColor, 255 + 128 * 256) << "skin " << skin;
  }
}

// Qt's own file, font and colour dialogs speak Chinese like the rest of the program.
TEST_F(WindowTest, QtsOwnDialogsSpeakChinese) {
  // A plain, unshown window is enough here, because only the dialogs it raises are inspected.
  TF_main window;
  // Joins the captions of every button in the modal and expects the caption 取消 and no English
  // "Cancel". The class name is printed so a failure shows which dialog it was.
  const auto expectChinese = [](QWidget* modal) {
    QStringList captions;
    for (const QAbstractButton* button : modal->findChildren<QAbstractButton*>()) captions << button->text();
    const QString all = captions.join(" | ");
    EXPECT_TRUE(all.contains(QStringLiteral("取消"))) << modal->metaObject()->className() << ": " << all.toStdString();
    EXPECT_FALSE(all.contains("Cancel")) << all.toStdString();
  };
  OnNextModal([&](QWidget* files) {
    expectChinese(files);
    Cancel(files);
  });
  // The file dialog is raised directly through ChoosePictureFile. The font dialog is then
  // accepted, so that the colour dialog also appears and can be checked.
  ChoosePictureFile(&window);
  OnNextModal([&](QWidget* fonts) {
    expectChinese(fonts);
    OnNextModal([&](QWidget* colours) {
      expectChinese(colours);
      Cancel(colours);
    });
    qobject_cast<QDialog*>(fonts)->accept();
  });
  window.RzButtonEdit2->button()->click();
}

// Under the skin the highlighted item of an opened drop-down list stands out from its text.
TEST_F(WindowTest, TheHighlightedDropDownItemIsReadableUnderTheSkin) {
  TF_main& window = StartWindow();
  ASSERT_TRUE(SkinActive(&window));
  for (QComboBox* list : {window.cb_file, window.cb_bmp}) {
    SCOPED_TRACE(list->objectName().toStdString());
    // Processing events after showPopup lets the popup lay itself out before it is grabbed.
    list->showPopup();
    QApplication::processEvents();
    QAbstractItemView* items = list->view();
    items->setCurrentIndex(items->model()->index(0, 0));
    items->selectionModel()->select(items->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    const QImage shown = items->grab().toImage();
    const QRect first = items->visualRect(items->model()->index(0, 0));
    QSet<QRgb> colours;
    // Samples one pixel row through the middle of the first item, with alpha masked off, to
    // collect the distinct colours drawn there.
    for (int x = first.left(); x <= first.right(); ++x) colours.insert(shown.pixel(x, first.center().y()) & 0xFFFFFF);
    // The background is read one pixel inside the item's top-left corner.
    const QColor background = shown.pixelColor(first.left() + 1, first.top() + 1);
    int farFromBackground = 0;
    // Counts the colours more than 200 away from the background; the item's text must give at
    // least one.
    for (QRgb colour : colours) farFromBackground += ColourGap(QColor(colour), background) > 200;
    EXPECT_GT(farFromBackground, 0) << "the text of the highlighted item does not stand out";
    // The highlight must differ from white by more than 60.
    EXPECT_GT(ColourGap(background, Qt::white), 60) << "the highlight is white";
    list->hidePopup();
  }
}

// A large watermark font is kept whole for the watermark, but the edit shows the text in it at a
// bounded size: the edit does not grow and the action buttons stay where they were.
TEST_F(WindowTest, ALargeWatermarkFontNeitherGrowsTheEditNorMovesTheButtons) {
  TF_main& window = StartWindow();
  // Switches to the second page and processes events, so the edit is laid out before its height,
  // its shown pixel size and the buttons' position are recorded.
  window.pgc1->setCurrentIndex(1);
  QApplication::processEvents();
  const int editHeight = window.RzButtonEdit2->height();
  const int shownSize = QFontInfo(window.RzButtonEdit2->font()).pixelSize();
  const QPoint buttons = window.B_bmp->mapTo(&window, QPoint(0, 0));
  QFont huge = window.RzButtonEdit2->TextFont();
  huge.setPixelSize(120);
  // After a 120-pixel font is set, only the family reaches the edit's shown font; its pixel size
  // stays at the one recorded, while the hook still reads 120.
  window.RzButtonEdit2->SetTextFont(huge);
  window.RzButtonEdit2->setText(QStringLiteral("水印 Vexlo"));
  QApplication::processEvents();
  EXPECT_EQ(window.RzButtonEdit2->height(), editHeight);
  EXPECT_EQ(window.B_bmp->mapTo(&window, QPoint(0, 0)), buttons);
  EXPECT_EQ(QFontInfo(window.RzButtonEdit2->font()).pixelSize(), shownSize);
  EXPECT_EQ(window.RzButtonEdit2->font().family(), huge.family()) << "shown in the chosen font";
  EXPECT_EQ(ReadHookControls(window).WatermarkFont.pixelSize(), 120) << "drawn at the chosen size";
}

// Checks how the picture dialog is set up: its object name, the default suffix bmp, the
// existing-file mode and six filters ending with all files. Cancelling it makes ChoosePictureFile
// return nullopt.
TEST_F(WindowTest, PictureDialogOffersThePictureTypes) {
  TF_main window;
  OnNextModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->objectName(), "OpenPictureDialog1");
    EXPECT_EQ(dialog->defaultSuffix(), "bmp");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(),
              QStringList({"*.bmp (*.bmp)", "*.gif (*.gif)", "*.jpg (*.jpg)", "*.jpeg (*.jpeg)", "*.png (*.png)", "*.* (*)"}));
    Cancel(modal);
  });
  EXPECT_EQ(ChoosePictureFile(&window), std::nullopt);
}

}  // namespace
