// The entry routine: the command line, one running copy, the file helpers' start-up and shut-down, the window.

#include "app/application.h"
#include "app/capture_session_sound.h"
#include "app/command_line.h"
#include "app/exit_signals.h"
#include "app/main_window.h"
#include "platform/single_instance.h"
#include "util/module_lifecycle.h"

int main(int argc, char** argv) {
  SetApplicationIdentity();
  if (const auto answered = AnswerCommandLine(ArgumentsOf(argc, argv))) return *answered;
  // A second copy ends at once, before it opens any window.
  if (!AcquireSingleInstanceLock(QStringLiteral("Vexlo"))) return 0;
  TApplication application(argc, argv);
  if (const auto rejected = RejectUnknownArguments(application.arguments())) return *rejected;
  FileHelpersModule fileHelpers;
  RestoreSoundLeftByEarlierRun();
  int result = 0;
  {
    TF_main window;
    ExitSignals exitSignals([&window] { window.CloseWithoutDisplay(); });
    window.show();
    result = application.exec();
    // After an exit signal the window is still open: it closes the way the user closes it.
    window.close();
  }
  return result;
}
