/*
 * Writes named start-up time stamps to standard error while tracing is on, and can end the process
 * at a chosen mark.
 */
#include "gui/platform_sdl/startup_trace.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace gui::startup_trace {

bool enabled() {
  // The static is set on the first call, so a later change of the variable has no effect.
  static const bool on = [] {
    const char* v = std::getenv("CX_STARTUP_TRACE");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

void mark(const char* name) {
  if (!enabled()) return;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[160];
  int n = std::snprintf(line, sizeof line, "startup %s %lld\n", name,
                        static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
  // One write per line: marks from other threads do not interleave.
  if (n > 0) (void)!write(STDERR_FILENO, line, static_cast<std::size_t>(n < int(sizeof line) ? n : int(sizeof line) - 1));
  // _exit runs no destructors or atexit handlers.
  if (const char* end = std::getenv("CX_STARTUP_EXIT"); end && std::strcmp(name, end) == 0) _exit(0);
}

}  // namespace gui::startup_trace
