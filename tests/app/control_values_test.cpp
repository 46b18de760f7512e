// Every control a session or the frame hook depends on reaches its field of the typed values,
// so a control that is read nowhere, or into the wrong field, fails here.

#include "window_fixture.h"

#include "app/button_edit.h"
#include "app/control_values.h"
#include "app/radio_group.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// One row of the table: a name for the trace, a change made to a fresh window, and a check on both
// readings that must fail before the change and hold after it.
struct ControlCase {
  const char* control;
  std::function<void(TF_main&)> change;
  std::function<bool(const SessionSettings&, const HookSnapshot&)> reached;
};

}  // namespace

TEST_F(WindowTest, EveryControlReachesItsField) {
  // Each expected value is what the readers give for the change, so 321 in se1 reads as a width of
  // 322, and some controls must reach both the session settings and the hook snapshot.
  const ControlCase cases[] = {
      {"E_avi", [](TF_main& w) { w.E_avi->setText("/records/take"); },
       [](const SessionSettings& s, const HookSnapshot&) { return s.RecordingFileBase == "/records/take"; }},
      {"cb_file", [](TF_main& w) { w.cb_file->setCurrentIndex(2); },
       [](const SessionSettings& s, const HookSnapshot&) { return s.Container == RecordingContainer::Flv; }},
      {"se1", [](TF_main& w) { w.se1->setValue(321); },
       [](const SessionSettings& s, const HookSnapshot&) { return s.Width == 322; }},
      {"se2", [](TF_main& w) { w.se2->setValue(200); },
       [](const SessionSettings& s, const HookSnapshot&) { return s.Height == 200; }},
      {"e_frame", [](TF_main& w) { w.e_frame->setValue(100); },
       [](const SessionSettings& s, const HookSnapshot&) { return s.FrameDelay == 100; }},
      {"RadioButton2", [](TF_main& w) { w.RadioButton2->setChecked(true); },
       [](const SessionSettings& s, const HookSnapshot&) { return s.UseVfw; }},
      {"CheckBox1", [](TF_main& w) { w.CheckBox1->setChecked(true); },
       [](const SessionSettings& s, const HookSnapshot& h) { return s.HighQuality && h.HighQuality; }},
      {"cb_codec", [](TF_main& w) { w.cb_codec->setCurrentIndex(1); },
       [](const SessionSettings& s, const HookSnapshot&) { return s.VideoCodec == VideoCodecChoice::H264; }},
      {"rg", [](TF_main& w) { w.rg->setItemIndex(3); },
       [](const SessionSettings& s, const HookSnapshot&) { return s.SoundChoice == 3; }},
      {"e_index", [](TF_main& w) { w.e_index->setText("042"); },
       [](const SessionSettings& s, const HookSnapshot&) { return s.PictureNumber == "042"; }},
      {"N29", [](TF_main& w) { w.N29->setChecked(false); },
       [](const SessionSettings&, const HookSnapshot& h) { return !h.UsePhotoFrame; }},
      {"chk1", [](TF_main& w) { w.chk1->setChecked(true); },
       [](const SessionSettings&, const HookSnapshot& h) { return h.PictureWatermark; }},
      {"rg1", [](TF_main& w) { w.rg1->setItemIndex(2); },
       [](const SessionSettings&, const HookSnapshot& h) { return h.WatermarkPosition == 2; }},
      {"RzButtonEdit1", [](TF_main& w) { w.RzButtonEdit1->setText("/marks/logo.png"); },
       [](const SessionSettings& s, const HookSnapshot& h) {
         // The watermark file must reach both the hook and the session.
         return h.WatermarkFile == "/marks/logo.png" && s.WatermarkFile == "/marks/logo.png";
       }},
      {"chk2", [](TF_main& w) { w.chk2->setChecked(true); },
       [](const SessionSettings&, const HookSnapshot& h) { return h.TextWatermark; }},
      {"rg3", [](TF_main& w) { w.rg3->setItemIndex(6); },
       [](const SessionSettings&, const HookSnapshot& h) { return h.TextPosition == 6; }},
      {"RzButtonEdit2 text", [](TF_main& w) { w.RzButtonEdit2->setText("  Vexlo"); },
       [](const SessionSettings&, const HookSnapshot& h) { return h.WatermarkText == "  Vexlo"; }},
      {"RzButtonEdit2 font",
       [](TF_main& w) {
         // The edit's own font is kept and only its pixel size changes, so the check looks at size
         // alone.
         QFont font = w.RzButtonEdit2->TextFont();
         font.setPixelSize(37);
         w.RzButtonEdit2->SetTextFont(font);
       },
       [](const SessionSettings&, const HookSnapshot& h) { return h.WatermarkFont.pixelSize() == 37; }},
      {"RzButtonEdit2 colour",
       [](TF_main& w) {
         // The hook packs the text colour as red + green × 256 + blue × 65536, so (1, 2, 3) reads
         // as 197121.
         QPalette palette = w.RzButtonEdit2->palette();
         palette.setColor(QPalette::Text, QColor(1, 2, 3));
         w.RzButtonEdit2->setPalette(palette);
       },
       [](const SessionSettings&, const HookSnapshot& h) { return h.WatermarkTextColor == 1 + 2 * 256 + 3 * 65536; }},
      {"E_bmp", [](TF_main& w) { w.E_bmp->setText("/stills/"); },
       [](const SessionSettings&, const HookSnapshot& h) { return h.StillFolder == "/stills/"; }},
      {"cb_bmp", [](TF_main& w) { w.cb_bmp->setCurrentIndex(1); },
       [](const SessionSettings&, const HookSnapshot& h) { return h.StillType == "bmp"; }},
  };
  // Each case builds its own window, so one change can never make another case pass.
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.control);
    TF_main window;
    // The check before the change catches a default that already passes, which would hide a
    // control that is read nowhere.
    EXPECT_FALSE(c.reached(ReadSessionSettings(window), ReadHookControls(window))) << "already so before the change";
    c.change(window);
    EXPECT_TRUE(c.reached(ReadSessionSettings(window), ReadHookControls(window)));
  }
}

// RecordingFileName adds the chosen container's extension to the base name with a dot.
TEST(RecordingFileNameTest, JoinsTheBaseAndTheContainersExtension) {
  const std::pair<RecordingContainer, const char*> cases[] = {{RecordingContainer::Mp4, "/r/take.mp4"},
                                                               {RecordingContainer::Avi, "/r/take.avi"},
                                                               {RecordingContainer::Flv, "/r/take.flv"},
                                                               {RecordingContainer::Swf, "/r/take.swf"}};
  for (const auto& [container, expected] : cases) {
    // Default settings with only the base and the container set, so nothing else can affect the
    // name.
    SessionSettings settings;
    settings.RecordingFileBase = "/r/take";
    settings.Container = container;
    EXPECT_EQ(RecordingFileName(settings), expected);
  }
}
