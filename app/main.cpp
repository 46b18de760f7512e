// The entry routine: one running copy, the file helpers' start-up and shut-down, the window.

#include "app/application.h"
#include "app/capture_session_sound.h"
#include "app/main_window.h"
#include "platform/single_instance.h"
#include "util/module_lifecycle.h"

int main(int argc, char** argv) {
  // A second copy ends at once, before it opens any window.
  if (!AcquireSingleInstanceLock(QStringLiteral("Vexlo"))) return 0;
  TApplication application(argc, argv);
  FileHelpersModule fileHelpers;
  RestoreSoundLeftByEarlierRun();
  int result = 0;
  {
    TF_main window;
    window.show();
    result = application.exec();
  }
  return result;
}
