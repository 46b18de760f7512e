#pragma once
// The about window: product name, version and a link to the project's page, which is installed
// with the program's documentation. The logo and the address label both open that page through
// the desktop's URL handler, never a shell.

#include <QDialog>
#include <QUrl>

class QLabel;
class QPushButton;

// The project's page as a local file, found from the program's own folder, so it holds for the
// build folder and for any install prefix.
QUrl MakerPageUrl();

class Tf_about : public QDialog {
  Q_OBJECT

 public:
  explicit Tf_about(QWidget* owner = nullptr);

  QLabel* Image1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label8;
  QPushButton* BitBtn1;

 public slots:
  void LinkClick();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Shows a fresh about window modally over `owner` and frees it afterwards.
void ShowAboutWindow(QWidget* owner);
