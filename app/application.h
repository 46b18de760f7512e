#pragma once
// The program's QApplication: the interface font for every window, Qt's own dialogs and standard
// buttons in Chinese like the rest of the program, and the last resort for an error that leaves
// an event handler, which is shown in a message box instead of ending the program. Handlers
// report their own errors (ReportingErrors); this only catches what slips by.

#include <QApplication>
#include <QTranslator>

// Qt's Chinese, except the names of font styles: the font dialog lists the font's own style names
// and looks the current font's style up by its translated name, which it then cannot find, so a
// bold or italic font would come back as regular.
class QtChineseTranslator : public QTranslator {
 public:
  QString translate(const char* context, const char* sourceText, const char* disambiguation,
                    int n) const override;
};

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  // Qt's translations of its base module (Debian's qt6-translations-l10n); without them the
  // dialogs stay in English.
  QtChineseTranslator qtChinese_;
};
