// The help text, the licence agreement and the about window.

#include "window_fixture.h"

#include "app/about_window.h"
#include "app/help_texts.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

TEST_F(WindowTest, HelpShowsItsTenLinesInOrder) {
  TF_main window;
  window.N6->trigger();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].title, "帮助");
  EXPECT_EQ(messages_[0].owner, &window);
  const QString text = messages_[0].text;
  EXPECT_EQ(text, HelpText());
  ASSERT_TRUE(text.endsWith('\r')) << "every line, the last one too, ends in a carriage return";
  EXPECT_FALSE(text.contains('\n'));
  const QStringList lines = text.chopped(1).split('\r');
  ASSERT_EQ(lines.size(), 10);
  const char* starts[] = {"1.", "2.", "3.", "  (1)", "  (2)", "  (3)", "4.", "5.", "6.", "7."};
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(lines[i].startsWith(QString::fromUtf8(starts[i]))) << i << ": " << lines[i].toStdString();
    EXPECT_FALSE(lines[i].isEmpty());
  }
  EXPECT_EQ(lines[3], "  (1)把音源控制设置为不关心");
  EXPECT_EQ(lines[9], "7.注意:转gif请使用其他工具(在生成gif动画时,录像时间不要太长,否则有可能导致资源耗尽)");
}

TEST_F(WindowTest, LicenceAgreementHasItsSections) {
  TF_main window;
  window.N7->trigger();
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].title, "软件许可协议");
  const QStringList lines = messages_[0].text.split('\r');
  const int notice = lines.indexOf(QRegularExpression("^重要须知请认真阅读.*"));
  ASSERT_GE(notice, 2);
  EXPECT_EQ(lines[notice - 2], QString(57, '-'));
  EXPECT_TRUE(lines[notice - 1].isEmpty());
  EXPECT_TRUE(lines[notice + 1].isEmpty() && lines[notice + 2].isEmpty());
  const int rights = lines.indexOf("您的权利和义务");
  ASSERT_EQ(rights, notice + 3);
  EXPECT_EQ(lines[rights + 1], QString(22, '-'));
  for (int clause = 1; clause <= 7; ++clause) {
    EXPECT_TRUE(lines[rights + 1 + clause].startsWith(QString("%1.").arg(clause))) << clause;
  }
  EXPECT_TRUE(lines[rights + 9].isEmpty());
  const int disclaimer = lines.indexOf("免责");
  ASSERT_EQ(disclaimer, rights + 10);
  EXPECT_EQ(lines[disclaimer + 1], QString(10, '-'));
  EXPECT_FALSE(lines[disclaimer + 2].isEmpty());
  EXPECT_TRUE(lines[disclaimer + 3].isEmpty());
  EXPECT_EQ(lines.last(), "谢谢你使用 Vexlo!");
}

TEST_F(WindowTest, AboutWindowShowsTheProductAndOpensTheLinkWithoutAShell) {
  std::vector<QUrl> opened;
  services_.OpenUrl = [&](const QUrl& url) { opened.push_back(url); };
  {
    Tf_about about;
    about.show();
    EXPECT_EQ(about.objectName(), "f_about");
    EXPECT_EQ(about.windowTitle(), "关于......");
    EXPECT_EQ(about.size(), QSize(417, 232));
    EXPECT_EQ(about.Label1->text(), "Quillon");
    EXPECT_EQ(about.Label2->text(), "(Ver2.09 2018-04-30)");
    EXPECT_EQ(about.Label8->toolTip(), MakerPageUrl().toString());
    const QString shown = about.Label8->text();
    EXPECT_LE(about.Label8->fontMetrics().horizontalAdvance(shown), about.Label8->width()) << "the address is cut";
    EXPECT_TRUE(shown == MakerPageUrl().toString() ||
                (shown.startsWith("file:") && shown.endsWith("index.html") && shown.contains(QChar(0x2026))))
        << shown.toStdString();
    EXPECT_LE(about.Label8->geometry().right(), about.BitBtn1->geometry().left()) << "under the exit button";
    QTest::mouseClick(about.Image1, Qt::LeftButton);
    QTest::mouseClick(about.Label8, Qt::LeftButton);
    QTest::mouseClick(about.Label2, Qt::LeftButton);
  }
  services_.OpenUrl = nullptr;
  ASSERT_EQ(opened.size(), 2u) << "the logo and the address open the page, other labels do nothing";
  EXPECT_EQ(opened[0], MakerPageUrl());
  EXPECT_EQ(opened[1], MakerPageUrl());
  EXPECT_TRUE(MakerPageUrl().isLocalFile());
  EXPECT_TRUE(QFileInfo(MakerPageUrl().toLocalFile()).isFile()) << "the build folder holds the page as an install does";
}

TEST_F(WindowTest, EachAboutChoiceBuildsAFreshModalWindowClosedByItsButton) {
  TF_main window;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bool seen = false;
    OnNextModal([&](QWidget* modal) {
      auto* about = qobject_cast<Tf_about*>(modal);
      ASSERT_NE(about, nullptr);
      EXPECT_EQ(about->parentWidget(), &window);
      EXPECT_EQ(about->Label1->text(), "Quillon") << "set again at every show";
      seen = true;
      about->BitBtn1->click();
    });
    window.N4->trigger();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(window.findChildren<Tf_about*>().isEmpty()) << "freed when closed";
  }
}
