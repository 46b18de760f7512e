#include "app/exit_signals.h"

#include "app/message_box.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int signalPipe[2] = {-1, -1};
volatile sig_atomic_t exitRequested = 0;
std::function<void()> pendingCloseWithoutDisplay;

void CloseWithoutDisplayAtExit() {
  const QCoreApplication* application = QCoreApplication::instance();
  if (!pendingCloseWithoutDisplay || !application || QThread::currentThread() != application->thread())
    return;
  const std::function<void()> run = std::move(pendingCloseWithoutDisplay);
  pendingCloseWithoutDisplay = nullptr;
  run();
}

void SetDisposition(int signalNumber, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, nullptr);
}

// Only async-signal-safe calls here.
void OnSignal(int signalNumber) {
  if (exitRequested) {
    // The user insists: the signal's own default action ends the process now.
    SetDisposition(signalNumber, SIG_DFL);
    raise(signalNumber);
    return;
  }
  exitRequested = 1;
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

ExitSignals::ExitSignals(std::function<void()> closeWithoutDisplay) {
  pendingCloseWithoutDisplay = std::move(closeWithoutDisplay);
  static const bool registered = [] {
    // Exit handlers run newest first: QSettings' process-wide state, which saving the settings
    // needs, is set up before ours is registered so that it is torn down after ours has run.
    QSettings(QStringLiteral("/nonexistent/Vexlo.ini"), QSettings::IniFormat);
    return std::atexit(CloseWithoutDisplayAtExit) == 0;
  }();
  (void)registered;
  if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("Vexlo: no pipe for the exit signals");
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnSignalByte(); });
  for (int signalNumber : kSignals) SetDisposition(signalNumber, OnSignal);
}

ExitSignals::~ExitSignals() {
  pendingCloseWithoutDisplay = nullptr;
  if (!notifier_) return;
  for (int signalNumber : kSignals) SetDisposition(signalNumber, SIG_DFL);
  notifier_.reset();
  close(signalPipe[0]);
  close(signalPipe[1]);
  signalPipe[0] = signalPipe[1] = -1;
}

void ExitSignals::OnSignalByte() {
  unsigned char byte = 0;
  if (read(signalPipe[0], &byte, 1) != 1) return;
  notifier_->setEnabled(false);
  // Nobody may be there to click a message box (a shutdown, a logout): from here on they go to
  // the log, and a close that still hangs is cut short.
  servicesWithoutBoxes_ = WindowServicesInUse();
  servicesWithoutBoxes_.ShowMessageBox = [](const MessageBoxRequest& request) {
    std::fprintf(stderr, "Vexlo: %s\n", qPrintable(request.text.simplified()));
  };
  boxesToTheLog_.emplace(servicesWithoutBoxes_);
  alarm(kDeadlineSeconds);
  QCoreApplication::exit(0);
}
