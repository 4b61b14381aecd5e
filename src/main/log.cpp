#include "main/log.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace logging {

namespace {
std::atomic<int> g_max{static_cast<int>(Level::Warn)};  // the most verbose level written; -1: none
std::atomic<bool> g_colour{false};

constexpr std::string_view kNames[] = {"ERROR", "WARN", "INFO", "DEBUG", "TRACE"};
constexpr std::string_view kColours[] = {"\x1b[31m", "\x1b[33m", "\x1b[32m", "\x1b[34m", "\x1b[35m"};
}  // namespace

void init() {
  std::string_view filter = std::getenv("CORVEX_LOG") ? std::getenv("CORVEX_LOG") : "warn";
  int max = static_cast<int>(Level::Warn);
  if (filter == "off") max = -1;
  for (int i = 0; i < 5; ++i) {
    std::string lower(kNames[i]);
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    if (filter == lower) max = i;
  }
  g_max = max;
  std::string_view style = std::getenv("CORVEX_LOG_STYLE") ? std::getenv("CORVEX_LOG_STYLE") : "auto";
  g_colour = style == "always" || (style != "never" && isatty(STDERR_FILENO));
}

bool enabled(Level level) { return static_cast<int>(level) <= g_max.load(); }

void write(Level level, std::string_view message) {
  if (!enabled(level)) return;
  auto i = static_cast<std::size_t>(level);
  std::string line;
  if (g_colour) line.append(kColours[i]).append(kNames[i]).append("\x1b[0m");
  else line.append(kNames[i]);
  line.append(" ").append(message).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace logging
