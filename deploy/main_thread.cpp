#include "deploy/main_thread.h"

#include <QCoreApplication>

#include <unistd.h>

bool IsMainThread() {
  // On Linux the thread that started the process carries the process id as its thread id.
  return gettid() == getpid();
}

void ProcessMessagesOnMainThread() {
  if (IsMainThread()) QCoreApplication::processEvents();
}
