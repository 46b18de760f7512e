/*
 * Shows the levels of the two recorded sound parts. A 50 ms timer makes SoundMetersPanel read each
 * part's latest level and feed it to a row made of a caption, a SoundLevelBar and a text. The
 * sound choice and device presence, set from outside, pick either the row captions or a reason
 * shown in place of the bars.
 */
#include "app/sound_meters.h"

#include "app/option_texts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

constexpr float kMeterFloorDb = -60.0f;
constexpr int kRefreshMilliseconds = 50;

// Where a level sits along the bar, 0 at the floor and 1 at full scale.
double BarFraction(float db) { return std::clamp((db - kMeterFloorDb) / -kMeterFloorDb, 0.0f, 1.0f); }

QString DecibelText(float db) {
  // Levels at or below kSilenceDb print as minus infinity instead of a number.
  return db <= kSilenceDb ? QStringLiteral("-∞") : QString::number(static_cast<double>(db), 'f', 1);
}

}  // namespace

QString SoundLevelText(std::optional<SoundLevel> level) {
  if (!level) return QStringLiteral("无信号");
  return QStringLiteral("峰值 %1 dBFS  RMS %2 dBFS").arg(DecibelText(level->PeakDb), DecibelText(level->RmsDb));
}

SoundLevelBar::SoundLevelBar(QWidget* parent) : QWidget(parent) {
  setMinimumHeight(12);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SoundLevelBar::SetLevel(std::optional<SoundLevel> level) {
  // An unchanged level skips update(), so a steady level does not repaint the bar on every 50 ms
  // refresh.
  if (level.has_value() == level_.has_value() &&
      (!level || (level->PeakDb == level_->PeakDb && level->RmsDb == level_->RmsDb))) {
    return;
  }
  level_ = level;
  update();
}

QSize SoundLevelBar::sizeHint() const { return {160, 14}; }

void SoundLevelBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Shrunk by one pixel so that the one-pixel outline drawn last stays inside the widget on the
  // right and bottom.
  const QRect frame = rect().adjusted(0, 0, -1, -1);
  painter.fillRect(frame, QColor(40, 40, 40));
  if (level_) {
    const int inner = frame.width() - 1;
    // The filled part follows RMS and the white line follows the peak; in a 161-pixel-wide bar the
    // inner width is 159, so an RMS of -30 dBFS fills 79 pixels.
    const int rms = static_cast<int>(inner * BarFraction(level_->RmsDb));
    // Green for a good level, yellow near full scale, red at it.
    const QColor fill = level_->PeakDb >= -1.0f ? QColor(220, 40, 40)
                        : level_->PeakDb >= -12.0f ? QColor(230, 200, 40)
                                                   : QColor(60, 190, 80);
    painter.fillRect(QRect(frame.left() + 1, frame.top() + 1, rms, frame.height() - 1), fill);
    const int peak = frame.left() + 1 + static_cast<int>(inner * BarFraction(level_->PeakDb));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(peak, frame.top() + 1, peak, frame.bottom());
  }
  painter.setPen(Qt::gray);
  painter.drawRect(frame);
}

SoundMetersPanel::SoundMetersPanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnl_meters"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(2);
  rows_[0] = AddRow("meter1");
  rows_[1] = AddRow("meter2");
  for (int i = 0; i < 2; ++i) {
    // Row i uses grid row 2i for its caption and bar, and grid row 2i+1 for its value, which spans
    // both columns.
    grid->addWidget(rows_[i].caption, 2 * i, 0);
    grid->addWidget(rows_[i].bar, 2 * i, 1);
    grid->addWidget(rows_[i].value, 2 * i + 1, 0, 1, 2);
  }
  // The reason there are no bars takes the first bar's place, and hidden rows keep theirs, so
  // that the buttons under the panel never move.
  why_ = new QLabel(this);
  why_->setObjectName(QStringLiteral("lbl_meters_why"));
  why_->setWordWrap(true);
  grid->addWidget(why_, 0, 0, 2, 2);
  // Runs after why_ exists, so it too keeps its space when hidden.
  for (QWidget* widget : findChildren<QWidget*>()) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
  }
  grid->setColumnStretch(1, 1);
  timer_ = new QTimer(this);
  timer_->setInterval(kRefreshMilliseconds);
  connect(timer_, &QTimer::timeout, this, &SoundMetersPanel::Refresh);
  timer_->start();
  // Filled in once now, so the panel is right before the first timer tick.
  Refresh();
}

SoundMetersPanel::Row SoundMetersPanel::AddRow(const char* name) {
  Row row{new QLabel(this), new SoundLevelBar(this), new QLabel(this)};
  row.caption->setObjectName(QStringLiteral("lbl_%1").arg(QLatin1String(name)));
  row.bar->setObjectName(QStringLiteral("bar_%1").arg(QLatin1String(name)));
  row.value->setObjectName(QStringLiteral("lbl_%1_value").arg(QLatin1String(name)));
  return row;
}

void SoundMetersPanel::SetSoundChoice(int choice) {
  choice_ = choice;
  Refresh();
}

void SoundMetersPanel::SetSoundDevicePresent(bool present) {
  soundDevicePresent_ = present;
  Refresh();
}

void SoundMetersPanel::ShowRow(const Row& row, const QString& caption, std::optional<SoundLevel> level) {
  const bool shown = !caption.isEmpty();
  row.caption->setVisible(shown);
  row.bar->setVisible(shown);
  row.value->setVisible(shown);
  // A hidden row keeps its last text and level.
  if (!shown) return;
  row.caption->setText(caption);
  row.bar->SetLevel(level);
  row.value->setText(SoundLevelText(level));
}

void SoundMetersPanel::Refresh() {
  QString why;
  QString captions[2];
  // Reasons are checked in this order: no sound chosen, no device, then the first part's meter not
  // yet open.
  if (choice_ == SoundNone) {
    why = QStringLiteral("不录制声音,没有电平可显示");
  } else if (!soundDevicePresent_) {
    why = QStringLiteral("没有录音设备,没有电平可显示");
  } else if (!RecordedSoundMeter(RecordedPart::First).IsOpen()) {
    why = QStringLiteral("连接设备后显示录音电平");
  } else {
    // The first source is the microphone unless only the playback is recorded; a mix's second
    // source is always the playback.
    captions[0] = choice_ == SoundPlayback ? QStringLiteral("播放声音")
                  : choice_ == SoundUnchanged ? QStringLiteral("录音设备")
                                              : QStringLiteral("麦克风");
    // The second row appears only while the second part's meter is open.
    if (RecordedSoundMeter(RecordedPart::Second).IsOpen()) captions[1] = QStringLiteral("播放声音");
  }
  for (int i = 0; i < 2; ++i) {
    // Row i reads RecordedPart(i); a row without a caption is hidden, and its meter is not read.
    ShowRow(rows_[i], captions[i], captions[i].isEmpty() ? std::nullopt : RecordedSoundMeter(RecordedPart(i)).Latest());
  }
  why_->setVisible(!why.isEmpty());
  why_->setText(why);
}
