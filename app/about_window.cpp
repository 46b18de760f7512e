/*
 * Builds a fixed-size modal about dialog and runs it. The constructor lays out a drawn logo, a
 * name label, a version label, a link label and an exit button. showEvent fills in the texts, fits
 * the page address into the link label and centres the window each time it is shown. The logo and
 * the link label share one event filter, which turns a left-button release into LinkClick.
 * LinkClick opens the page that MakerPageUrl returns. ShowAboutWindow keeps the dialog on its
 * stack only for the length of exec.
 */
#include "app/about_window.h"

#include "app/window_fonts.h"
#include "app/window_services.h"
#include "util/file_helpers.h"

#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

// The product logo: a lens ring beside the product name.
QPixmap DrawLogo(QSize size) {
  QPixmap logo(size);
  logo.fill(Qt::transparent);
  QPainter painter(&logo);
  painter.setRenderHint(QPainter::Antialiasing);
  // The lens is a square inset 4 pixels from the top and bottom. For the 196x74 logo label, side
  // is 66, the centre dot has radius 13.2, and the name is drawn 33 pixels high starting at x 78.
  const int side = size.height() - 8;
  const QRectF lens(4, 4, side, side);
  QLinearGradient shade(lens.topLeft(), lens.bottomRight());
  shade.setColorAt(0, QColor(70, 130, 200));
  shade.setColorAt(1, QColor(20, 50, 100));
  painter.setBrush(shade);
  painter.setPen(QPen(QColor(15, 35, 70), 2));
  painter.drawEllipse(lens);
  painter.setBrush(QColor(210, 230, 250));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(lens.center(), side / 5.0, side / 5.0);
  QFont font = UiFont();
  font.setPixelSize(side / 2);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(30, 60, 110));
  painter.drawText(QRectF(side + 12, 0, size.width() - side - 12, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Quillon"));
  return logo;
}

}  // namespace

// The macro's path is appended to the executable's folder, and cleanPath folds any ".." in it, so
// the result depends on where the binary lives, not on the working folder.
QUrl MakerPageUrl() {
  return QUrl::fromLocalFile(
      QDir::cleanPath(GetFileFolder(ExecutablePath()) + QStringLiteral(VEXLO_PROJECT_PAGE)));
}

Tf_about::Tf_about(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("f_about"));
  setWindowTitle(QStringLiteral("关于......"));
  setFont(UiFont());
  setFixedSize(417, 232);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 8, 196, 74);
  // The pixmap is drawn to the label's current size, so setGeometry must come before this line.
  Image1->setPixmap(DrawLogo(Image1->size()));
  Image1->setCursor(Qt::PointingHandCursor);
  Image1->installEventFilter(this);

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(216, 16, 190, 30);
  QFont titleFont(QStringLiteral("Noto Serif CJK SC"));
  titleFont.setPixelSize(21);
  Label1->setFont(titleFont);
  Label1->setStyleSheet(QStringLiteral("color: red; background: transparent;"));

  Label2 = new QLabel(this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setGeometry(216, 52, 180, 20);
  Label2->setAlignment(Qt::AlignCenter);
  QFont bold = UiFont();
  bold.setBold(true);
  Label2->setFont(bold);

  auto* Shape1 = new QFrame(this);
  Shape1->setObjectName(QStringLiteral("Shape1"));
  Shape1->setFrameShape(QFrame::HLine);
  Shape1->setGeometry(11, 160, 394, 2);

  Label8 = new QLabel(this);
  Label8->setObjectName(QStringLiteral("Label8"));
  // From the left edge to the exit button: a page address is long.
  Label8->setGeometry(8, 186, 304, 20);
  Label8->setAlignment(Qt::AlignCenter);
  Label8->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline; background: transparent;"));
  Label8->setCursor(Qt::PointingHandCursor);
  Label8->installEventFilter(this);

  BitBtn1 = new QPushButton(QStringLiteral("退出"), this);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(320, 182, 80, 28);
  // The exit button accepts, which ends the exec in ShowAboutWindow.
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void Tf_about::showEvent(QShowEvent* event) {
  Label1->setText(QStringLiteral("Quillon"));
  Label2->setText(QStringLiteral("(Ver2.09 2018-04-30)"));
  // An address wider than the label loses its middle, never its ends; the tooltip holds it whole.
  const QString address = MakerPageUrl().toString();
  // Eliding measures in fractions of a pixel and the label in whole ones, so a result can come out
  // a pixel too wide: elide again against a narrower width until it fits.
  const QFontMetrics metrics = Label8->fontMetrics();
  QString shown = address;
  // Starts at the label's full width and stops as soon as the text fits; an address that already
  // fits is left untouched, because the loop body never runs. For example, with the 304-pixel
  // label, if eliding to 304 gives 305 pixels, the next pass elides to 303.
  for (int width = Label8->width(); width > 0 && metrics.horizontalAdvance(shown) > Label8->width(); --width) {
    shown = metrics.elidedText(address, Qt::ElideMiddle, width);
  }
  Label8->setText(shown);
  Label8->setToolTip(address);
  // Centred on the available area of the screen the dialog is on; without a screen, the position
  // Qt chose stays.
  if (QScreen* screen = this->screen()) {
    QRect placed = frameGeometry();
    placed.moveCenter(screen->availableGeometry().center());
    move(placed.topLeft());
  }
  QDialog::showEvent(event);
}

bool Tf_about::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release on the logo or the link is consumed; presses, other buttons and all
  // events of other widgets go on to the default handling.
  if ((watched == Image1 || watched == Label8) && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    LinkClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void Tf_about::LinkClick() {
  // Whether a browser could be started is not reported.
  const WindowServices& services = WindowServicesInUse();
  // A hook in the window services, when set, takes the place of the desktop's URL handler.
  if (services.OpenUrl) {
    services.OpenUrl(MakerPageUrl());
  } else {
    QDesktopServices::openUrl(MakerPageUrl());
  }
}

void ShowAboutWindow(QWidget* owner) {
  Tf_about about(owner);
  about.exec();
}
