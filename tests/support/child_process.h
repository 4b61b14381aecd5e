#pragma once
// A second (third...) process running the program's own code, for what only shows across
// processes: file locks, temporary names, one process erasing another's writes. The child runs
// `work` and ends at once with its verdict, without running the parent's exit handlers or tests.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

inline pid_t start_child(const std::function<bool()>& work) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(work() ? 0 : 1);
  return pid;
}

// Whether the child ended by itself with success.
inline bool child_succeeded(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
