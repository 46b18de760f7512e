// The live picture: laid out and painted like a label showing the picture, centred, from frames
// in the format the hook writes.
#include "app/preview_image.h"

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

QImage Quartered(QSize size) {
  QImage picture(size, QImage::Format_RGB32);
  QPainter painter(&picture);
  const int w = size.width() / 2, h = size.height() / 2;
  painter.fillRect(0, 0, w, h, Qt::red);
  painter.fillRect(w, 0, size.width() - w, h, Qt::green);
  painter.fillRect(0, h, w, size.height() - h, Qt::blue);
  painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
  return picture;
}

// The preview as the window holds it: alone in a layout that gives it all the room.
struct Holder {
  Holder() {
    auto* layout = new QVBoxLayout(&widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(preview);
  }
  QWidget widget;
  PreviewImage* preview = new PreviewImage(&widget);
};

TEST(PreviewImage, PaintsThePictureCentredAndFollowsItsSize) {
  Holder held;
  QWidget& holder = held.widget;
  PreviewImage* preview = held.preview;

  for (const QSize size : {QSize(64, 48), QSize(160, 120)}) {
    SCOPED_TRACE(size.width());
    const QImage picture = Quartered(size);
    preview->SetPicture(picture);
    EXPECT_EQ(preview->Picture(), picture);
    EXPECT_EQ(preview->sizeHint(), size);
    EXPECT_EQ(preview->minimumSizeHint(), size);
    holder.resize(300, 200);
    holder.layout()->activate();

    const QImage shown = preview->grab().toImage();
    const QPoint origin((preview->width() - size.width()) / 2, (preview->height() - size.height()) / 2);
    const QPoint quarter(size.width() / 4, size.height() / 4);
    EXPECT_EQ(QColor(shown.pixel(origin + quarter)), QColor(Qt::red));
    EXPECT_EQ(QColor(shown.pixel(origin + QPoint(3 * quarter.x(), quarter.y()))), QColor(Qt::green));
    EXPECT_EQ(QColor(shown.pixel(origin + QPoint(quarter.x(), 3 * quarter.y()))), QColor(Qt::blue));
    EXPECT_EQ(QColor(shown.pixel(origin + 3 * quarter)), QColor(Qt::yellow));
    // Outside the picture the label's own background shows.
    EXPECT_NE(QColor(shown.pixel(0, 0)), QColor(Qt::red));
  }
}

// Under a frame that covers it, the parent's background need not be painted; around a smaller
// one it must still show.
TEST(PreviewImage, SkipsTheBackgroundOnlyUnderAFrameThatCoversIt) {
  Holder held;
  PreviewImage* preview = held.preview;
  held.widget.resize(200, 150);

  preview->SetPicture(Quartered({400, 300}));
  preview->resize(200, 150);
  EXPECT_TRUE(preview->testAttribute(Qt::WA_OpaquePaintEvent));
  preview->SetPicture(Quartered({100, 50}));
  EXPECT_FALSE(preview->testAttribute(Qt::WA_OpaquePaintEvent));
  QImage translucent(400, 300, QImage::Format_ARGB32);
  translucent.fill(Qt::transparent);
  preview->SetPicture(translucent);
  EXPECT_FALSE(preview->testAttribute(Qt::WA_OpaquePaintEvent));
}

}  // namespace
