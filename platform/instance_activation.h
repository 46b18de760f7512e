#pragma once
// A later start of the program asks the running copy to bring its window forward, through a
// local socket beside the single-instance lock that only this user can reach. The later start
// passes the activation token it was started with (XDG_ACTIVATION_TOKEN, empty when none), which
// a Wayland compositor wants before it lets a window come forward.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

class ActivationListener : public QObject {
  Q_OBJECT

 public:
  ActivationListener();
  ~ActivationListener() override;

  // Listens as the running copy, which holds the lock of `name`, so that a socket left by a copy
  // that died can be replaced. False when it cannot listen: the program runs on without it.
  bool Listen(const QString& name);

 signals:
  void ActivationRequested(const QString& activationToken);

 private:
  void ReadRequest();

  std::unique_ptr<QLocalServer> server_;
};

// From a later start, before any window or event loop exists: hands `activationToken` to the
// running copy. False when no copy listens.
bool RequestActivation(const QString& name, const QString& activationToken);
