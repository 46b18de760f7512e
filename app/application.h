#pragma once
// The program's QApplication: the interface font for every window, and the last resort for an
// error that leaves an event handler, which is shown in a message box instead of ending the
// program. Handlers report their own errors (ReportingErrors); this only catches what slips by.

#include <QApplication>

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};
