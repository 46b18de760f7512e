// A second copy of the program as far as the lock is concerned.
//   platform_lock_probe try NAME   exit 0 when it got the lock, 3 when another process holds it
//   platform_lock_probe hold NAME  prints "held" (or "busy") and keeps the lock until killed

#include "platform/single_instance.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const bool held = AcquireSingleInstanceLock(QString::fromLocal8Bit(argv[2]));
  if (std::strcmp(argv[1], "hold") != 0) return held ? 0 : 3;
  std::puts(held ? "held" : "busy");
  std::fflush(stdout);
  if (!held) return 3;
  for (;;) pause();
}
