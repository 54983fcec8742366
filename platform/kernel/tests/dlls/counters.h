// Attach and detach counters of the test libraries, kept in the process
// environment so that they survive the library being unloaded.
#pragma once

#include <cstdio>
#include <cstdlib>

inline void BumpCounter(const char *name) {
  const char *cur = getenv(name);
  char buf[16];
  snprintf(buf, sizeof buf, "%d", (cur ? atoi(cur) : 0) + 1);
  setenv(name, buf, 1);
}
