// Draws the built-in photo frame: a 640 x 480 picture whose oval opening is pure white
// (0xFFFFFF), the colour the frame overlay treats as see-through. The border uses no white at
// all, so even its smoothed edges never let the video through.

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
const QRectF kOpening(88, 56, 464, 368);

void DrawBackground(QPainter& painter) {
  QLinearGradient wood(0, 0, kWidth, kHeight);
  wood.setColorAt(0.0, QColor(92, 38, 22));
  wood.setColorAt(0.5, QColor(140, 72, 36));
  wood.setColorAt(1.0, QColor(80, 30, 18));
  painter.fillRect(QRect(0, 0, kWidth, kHeight), wood);

  // An inset bevel along the outer edge.
  painter.setPen(QPen(QColor(214, 170, 90), 4));
  painter.drawRect(QRectF(10, 10, kWidth - 20, kHeight - 20));
  painter.setPen(QPen(QColor(60, 22, 12), 2));
  painter.drawRect(QRectF(18, 18, kWidth - 36, kHeight - 36));
}

void DrawOrnaments(QPainter& painter) {
  // Small gold diamonds walking around the opening.
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(230, 190, 100));
  const QPointF centre = kOpening.center();
  const double rx = kOpening.width() / 2 + 30;
  const double ry = kOpening.height() / 2 + 22;
  for (int i = 0; i < 36; ++i) {
    const double angle = i * 2 * M_PI / 36;
    const QPointF at(centre.x() + rx * std::cos(angle), centre.y() + ry * std::sin(angle));
    QPainterPath diamond;
    diamond.moveTo(at + QPointF(0, -6));
    diamond.lineTo(at + QPointF(5, 0));
    diamond.lineTo(at + QPointF(0, 6));
    diamond.lineTo(at + QPointF(-5, 0));
    diamond.closeSubpath();
    painter.drawPath(diamond);
  }
  // Corner rosettes.
  for (const QPointF corner : {QPointF(44, 44), QPointF(kWidth - 44, 44), QPointF(44, kHeight - 44),
                               QPointF(kWidth - 44, kHeight - 44)}) {
    QRadialGradient glow(corner, 18);
    glow.setColorAt(0, QColor(250, 220, 140));
    glow.setColorAt(1, QColor(170, 110, 40));
    painter.setBrush(glow);
    painter.drawEllipse(corner, 16, 16);
  }
}

void DrawOpening(QPainter& painter) {
  // A gold mat around the oval, then the see-through opening drawn without smoothing so
  // that it is exactly white and the border around it never is.
  painter.setPen(QPen(QColor(200, 150, 60), 10));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(kOpening.adjusted(-6, -6, 6, 6));
  painter.setPen(QPen(QColor(110, 60, 20), 2));
  painter.drawEllipse(kOpening.adjusted(-12, -12, 12, 12));

  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 255));
  painter.drawEllipse(kOpening);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_photo_frame <output.png>\n");
    return 2;
  }
  QImage image(kWidth, kHeight, QImage::Format_BGR888);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    DrawBackground(painter);
    DrawOrnaments(painter);
    DrawOpening(painter);
  }
  if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "make_photo_frame: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
