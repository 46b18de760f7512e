/*
 * Turns the main window's controls into the two plain records the rest of the program uses: the
 * settings a connect starts from and the snapshot the frame hook draws with. Combo box positions
 * become enum values, with any position outside the known list falling back to the first item, and
 * the text colour is packed into one integer. Both readers only read the widgets, so they must run
 * on the window's thread.
 */
#include "app/control_values.h"

#include "app/button_edit.h"
#include "app/main_window.h"
#include "app/option_texts.h"
#include "app/preview_image.h"
#include "app/radio_group.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// A colour reference (red + green * 256 + blue * 65536) of the text colour of a control.
int TextColorRef(const QWidget& control) {
  // Packs the colour as red in the low byte, then green, then blue: pure red (255, 0, 0) gives
  // 255, pure blue (0, 0, 255) gives 16711680.
  const QColor colour = control.palette().color(QPalette::Text);
  return colour.red() + colour.green() * 256 + colour.blue() * 65536;
}

// Any index not listed, including -1 when nothing is selected, gives mp4.
RecordingContainer ContainerAt(int index) {
  switch (index) {
    case 1: return RecordingContainer::Avi;
    case 2: return RecordingContainer::Flv;
    case 3: return RecordingContainer::Swf;
    default: return RecordingContainer::Mp4;
  }
}

}  // namespace

// A value outside the enum also ends at the fallback below, so the result is never empty.
QString ContainerExtension(RecordingContainer container) {
  switch (container) {
    case RecordingContainer::Avi: return QStringLiteral("avi");
    case RecordingContainer::Flv: return QStringLiteral("flv");
    case RecordingContainer::Swf: return QStringLiteral("swf");
    case RecordingContainer::Mp4: break;
  }
  return QStringLiteral("mp4");
}

QString RecordingFileName(const SessionSettings& settings) {
  return settings.RecordingFileBase + QLatin1Char('.') + ContainerExtension(settings.Container);
}

SessionSettings ReadSessionSettings(const TF_main& window) {
  SessionSettings settings;
  settings.RecordingFileBase = window.E_avi->text();
  settings.Container = ContainerAt(window.cb_file->currentIndex());
  settings.Width = EvenFrameSize(window.se1->value());
  settings.Height = EvenFrameSize(window.se2->value());
  settings.FrameDelay = window.e_frame->value();
  settings.UseVfw = window.RadioButton2->isChecked();
  settings.HighQuality = window.CheckBox1->isChecked();
  settings.SoundChoice = window.rg->itemIndex();
  settings.PictureWatermark = window.chk1->isChecked();
  settings.WatermarkFile = window.RzButtonEdit1->text();
  settings.PictureNumber = window.e_index->text();
  // Only the second item means H.264; any other index, including none selected, gives MPEG-4.
  settings.VideoCodec = window.cb_codec->currentIndex() == 1 ? VideoCodecChoice::H264 : VideoCodecChoice::Mpeg4;
  return settings;
}

HookSnapshot ReadHookControls(const TF_main& window) {
  HookSnapshot snapshot;
  snapshot.UsePhotoFrame = window.N29->isChecked();
  snapshot.PictureWatermark = window.chk1->isChecked();
  snapshot.WatermarkFile = window.RzButtonEdit1->text();
  snapshot.WatermarkPosition = window.rg1->itemIndex();
  snapshot.TextWatermark = window.chk2->isChecked();
  snapshot.WatermarkText = window.RzButtonEdit2->text();
  snapshot.WatermarkFont = window.RzButtonEdit2->TextFont();
  snapshot.WatermarkTextColor = TextColorRef(*window.RzButtonEdit2);
  snapshot.TextPosition = window.rg3->itemIndex();
  snapshot.StillFolder = window.E_bmp->text();
  snapshot.StillType = window.cb_bmp->currentText();
  snapshot.HighQuality = window.CheckBox1->isChecked();
  // The hook copies only the shown part into the preview when a frame has this same size;
  // otherwise it copies the whole frame.
  snapshot.PreviewSize = window.img1->Picture().size();
  snapshot.PreviewShownPart = window.img1->ShownPart();
  return snapshot;
}
