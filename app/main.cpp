// The entry routine: the command line, one running copy, the file helpers' start-up and shut-down, the window.

#include "app/application.h"
#include "app/capture_session_sound.h"
#include "app/command_line.h"
#include "app/exit_signals.h"
#include "app/main_window.h"
#include "app/window_activation.h"
#include "platform/instance_activation.h"
#include "platform/single_instance.h"
#include "util/module_lifecycle.h"

namespace {

const QString kInstanceName = QStringLiteral("Vexlo");

}  // namespace

int main(int argc, char** argv) {
  SetApplicationIdentity();
  if (const auto answered = AnswerCommandLine(ArgumentsOf(argc, argv))) return *answered;
  // A second copy asks the running one to bring its window forward and ends, before it opens any
  // window.
  if (!AcquireSingleInstanceLock(kInstanceName)) {
    RequestActivation(kInstanceName, qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
    return 0;
  }
  TApplication application(argc, argv);
  if (const auto rejected = RejectUnknownArguments(application.arguments())) return *rejected;
  FileHelpersModule fileHelpers;
  RestoreSoundLeftByEarlierRun();
  int result = 0;
  {
    TF_main window;
    ExitSignals exitSignals([&window] { window.CloseWithoutDisplay(); });
    ActivationListener laterStarts;
    QObject::connect(&laterStarts, &ActivationListener::ActivationRequested, &window,
                     [&window](const QString& token) { BringWindowForward(&window, token); });
    laterStarts.Listen(kInstanceName);
    window.show();
    result = application.exec();
    // After an exit signal the window is still open: it closes the way the user closes it.
    window.close();
  }
  return result;
}
