/*
 * Checks which levels pass for each value of CORVEX_LOG and what text reaches standard error. The
 * settings are taken over by logging::init and then hold for the whole process, so a test sets the
 * variables first and calls init after them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "main/log.h"

namespace {

void set_env(const char* name, const std::optional<std::string>& value) {
  if (value) setenv(name, value->c_str(), 1);
  else unsetenv(name);
}

TEST(Log, FilterVariableChoosesTheMostVerboseLevel) {
  struct Case { std::optional<std::string> filter; bool warn, info, trace, error; };
  const Case cases[] = {
      {std::nullopt, true, false, false, true},
      {"info", true, true, false, true},
      {"trace", true, true, true, true},
      {"error", false, false, false, true},
      {"off", false, false, false, false},
      {"chatty", true, false, false, true},  // an unknown filter keeps the default
  };
  // init runs again for each case, so a level left by the case before must not linger.
  for (const Case& c : cases) {
    set_env("CORVEX_LOG", c.filter);
    logging::init();
    SCOPED_TRACE(c.filter.value_or("(unset)"));
    EXPECT_EQ(logging::enabled(logging::Level::Warn), c.warn);
    EXPECT_EQ(logging::enabled(logging::Level::Info), c.info);
    EXPECT_EQ(logging::enabled(logging::Level::Trace), c.trace);
    EXPECT_EQ(logging::enabled(logging::Level::Error), c.error);
  }
  unsetenv("CORVEX_LOG");
}

TEST(Log, WritesWholeUncolouredLinesToStandardError) {
  set_env("CORVEX_LOG", "info");
  set_env("CORVEX_LOG_STYLE", "never");
  logging::init();

  std::string path = ::testing::TempDir() + "log_capture.txt";
  std::fflush(stderr);
  // The copy keeps the real standard error so it can be put back. stderr is flushed before each
  // swap of the descriptor, or buffered text would land on the wrong side.
  int saved = dup(STDERR_FILENO);
  FILE* capture = std::fopen(path.c_str(), "w");
  ASSERT_NE(capture, nullptr);
  dup2(fileno(capture), STDERR_FILENO);
  logging::info("the hub answered");
  logging::debug("not shown");
  logging::error("the hub is gone");
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::fclose(capture);

  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  // The debug line is missing because "info" is the most verbose level let through.
  EXPECT_EQ(text.str(), "info the hub answered\nerror the hub is gone\n");
  unsetenv("CORVEX_LOG");
  unsetenv("CORVEX_LOG_STYLE");
}

}  // namespace
