#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

namespace {

// --help and --version; nothing else. Qt's own help option would also offer --help-all, whose
// list of the window library's options needs the application object this runs before.
void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Quillon 视频采集：摄像头实时预览，带声音录像（mp4、avi、flv、swf），连续编号抓图，像框与图片、文字水印。"));
  parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Displays this help.")});
  parser.addVersionOption();
}

void Print(FILE* stream, const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

}  // namespace

QString ApplicationVersion() { return QStringLiteral(VEXLO_VERSION); }

void SetApplicationIdentity() {
  QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
  QCoreApplication::setApplicationVersion(ApplicationVersion());
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

std::optional<int> AnswerCommandLine(const QStringList& arguments) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  // Errors wait until the window library has taken its options out.
  parser.parse(arguments);
  if (parser.isSet(QStringLiteral("help"))) {
    // Without an application object the parser cannot name the program itself.
    QString help = parser.helpText();
    help.replace(QStringLiteral("<executable_name>"), QFileInfo(arguments.constFirst()).fileName());
    Print(stdout, help);
    return 0;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    Print(stdout, QStringLiteral("%1 %2\n").arg(QString::fromLatin1(kApplicationName), ApplicationVersion()));
    return 0;
  }
  return std::nullopt;
}

std::optional<int> RejectUnknownArguments(const QStringList& arguments) {
  QCommandLineParser parser;
  DescribeOptions(parser);
  QString error;
  if (!parser.parse(arguments)) {
    error = parser.errorText();
  } else if (!parser.positionalArguments().isEmpty()) {
    error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
  } else {
    return std::nullopt;
  }
  Print(stderr, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(QString::fromLatin1(kApplicationName), error));
  return 1;
}

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
  return arguments;
}
