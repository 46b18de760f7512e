#pragma once
// The program's QApplication: the interface font for every window, Qt's own dialogs and standard
// buttons in Chinese like the rest of the program, and the last resort for an error that leaves
// an event handler, which is shown in a message box instead of ending the program. Handlers
// report their own errors (ReportingErrors); this only catches what slips by.

#include <QApplication>
#include <QTranslator>

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  // Qt's translations of its base module (Debian's qt6-translations-l10n); without them the
  // dialogs stay in English.
  QTranslator qtChinese_;
};
