/*
 * Builds the two help-menu texts and shows each in a message box owned by the given widget.
 * HelpText ends every line, the last included, with a carriage return through JoinLines;
 * LicenceAgreementText puts one only between lines. The licence's dashed rules are one character
 * repeated a fixed number of times.
 */
#include "app/help_texts.h"

#include "app/message_box.h"

#include <QStringList>

namespace {

// Appends a carriage return after each line, so three lines give three returns and an empty list
// gives an empty string.
QString JoinLines(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QLatin1Char('\r');
  return text;
}

}  // namespace

// Seven numbered tips, the third followed by three indented sub-points: ten lines in all.
QString HelpText() {
  return JoinLines({
      QStringLiteral("1.输出图像大小对效果有一定影响:大些,生成的文件大,但有可能导致视频反映迟钝、模糊"),
      QStringLiteral("2.如果您安装了视频设备的驱动程序后,重来都没有运行过该程序,请运行一遍,否则使用本程序录像时,有可能捕捉不到图像"),
      QStringLiteral("3.录像过程中,如果出错,可采用以下方法试试:"),
      QStringLiteral("  (1)把音源控制设置为不关心"),
      QStringLiteral("  (2)选取一个较小的视频区域"),
      QStringLiteral("  (3)换一种压缩方式"),
      QStringLiteral("4.录像时,最好选择可用空间较大的硬盘,作为输出路径"),
      QStringLiteral("5.录像时,如果图像质量不佳,可以选择高画质试试;如果选高画质出错,请取消高画质选择"),
      QStringLiteral("6.软件同时支持directshow和vfw,如果连接设备出错,可换另一个测试下"),
      QStringLiteral("7.注意:转gif请使用其他工具(在生成gif动画时,录像时间不要太长,否则有可能导致资源耗尽)"),
  });
}

QString LicenceAgreementText() {
  // An empty entry that, once joined, becomes a blank line; two in a row give two blank lines
  // between sections.
  const QString none;
  // The lines are separated, not ended, by carriage returns.
  return QStringList{
      QStringLiteral("Quillon (Vexlo) 软件许可协议"),
      QString(57, QLatin1Char('-')),
      none,
      QStringLiteral("重要须知请认真阅读:本协议是您与本软件权利人之间就 Quillon (Vexlo) 视频捕捉软件"
                     "(包括程序、随附文件和说明)达成的协议。一旦安装、复制或以其他方式使用本软件,"
                     "即表示您同意接受本协议各项条款的约束;如不同意,请不要安装或使用本软件。"),
      none,
      none,
      QStringLiteral("您的权利和义务"),
      QString(22, QLatin1Char('-')),
      QStringLiteral("1.本软件的著作权及其他知识产权归权利人所有,受著作权法和国际条约保护。"),
      QStringLiteral("2.您可以在任意数量的计算机上安装和使用本软件,用于个人或单位内部的视频捕捉和录制。"),
      QStringLiteral("3.您可以完整地复制和分发本软件的安装文件,但不得收取费用,也不得删改其中的任何文件。"),
      QStringLiteral("4.您不得对本软件进行反向工程、反编译或反汇编,法律明确允许的除外。"),
      QStringLiteral("5.您不得出租、出售本软件,也不得将其捆绑在其他商业产品中发行。"),
      QStringLiteral("6.您应自行确保录制的内容合法,并尊重他人的肖像权、隐私权和著作权。"),
      QStringLiteral("7.如您违反本协议的任何条款,权利人有权终止您的使用许可,您应删除本软件的全部副本。"),
      none,
      QStringLiteral("免责"),
      QString(10, QLatin1Char('-')),
      QStringLiteral("本软件按\"现状\"提供,不附带任何明示或暗示的担保,包括但不限于适销性和适用于特定用途的担保。"
                     "使用本软件的一切风险和后果(包括数据丢失、设备故障或其他损失)均由您自行承担。"
                     "您使用本软件即表示接受上述免责条款。"),
      none,
      QStringLiteral("谢谢你使用 Vexlo!"),
  }.join(QLatin1Char('\r'));
}

// The box's title is the same text as the help menu's name.
void ShowHelp(QWidget* owner) { ShowMessageBox(owner, HelpText(), QStringLiteral("帮助")); }

// The title repeats the menu item's text.
void ShowLicenceAgreement(QWidget* owner) {
  ShowMessageBox(owner, LicenceAgreementText(), QStringLiteral("软件许可协议"));
}
