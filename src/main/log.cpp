/*
 * Builds the default spdlog logger from two environment variables and passes the log's own levels
 * to it. init also hooks the state files' damage reports into the log. enabled and write fetch the
 * default logger's raw pointer, which holds no reference, so init must not run while another
 * thread logs.
 */
#include "main/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <memory>

#include "base/state_files.h"

namespace logging {

namespace {

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Error: return spdlog::level::err;
    case Level::Warn: return spdlog::level::warn;
    case Level::Info: return spdlog::level::info;
    case Level::Debug: return spdlog::level::debug;
    case Level::Trace: return spdlog::level::trace;
  }
  return spdlog::level::warn;
}

// A variable set to nothing yields an empty text, not the fallback; filter_level then gives warn
// and colour_mode automatic. The view points into the environment, so use it before the
// environment changes.
std::string_view env_or(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : fallback;
}

// An unknown filter keeps the default rather than silencing the log.
spdlog::level::level_enum filter_level(std::string_view filter) {
  struct Name { std::string_view text; spdlog::level::level_enum level; };
  static constexpr Name kNames[] = {
      {"off", spdlog::level::off},     {"error", spdlog::level::err},     {"warn", spdlog::level::warn},
      {"info", spdlog::level::info},   {"debug", spdlog::level::debug},   {"trace", spdlog::level::trace},
  };
  // The match is exact, case included: "debug" gives debug, but "DEBUG" falls through to warn.
  for (const Name& n : kNames)
    if (n.text == filter) return n.level;
  return spdlog::level::warn;
}

spdlog::color_mode colour_mode(std::string_view style) {
  if (style == "always") return spdlog::color_mode::always;
  if (style == "never") return spdlog::color_mode::never;
  return spdlog::color_mode::automatic;
}

}  // namespace

void init() {
  auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>(colour_mode(env_or("CORVEX_LOG_STYLE", "auto")));
  auto logger = std::make_shared<spdlog::logger>("corvex", std::move(sink));
  // The level is coloured between %^ and %$, and the text follows, as in "info ready".
  logger->set_pattern("%^%l%$ %v");
  logger->set_level(filter_level(env_or("CORVEX_LOG", "warn")));
  logger->flush_on(spdlog::level::trace);  // standard error is for people watching; never hold lines back
  spdlog::set_default_logger(std::move(logger));
  // The state files below the log report a damaged file kept aside through this hook.
  state::set_damage_report([](std::string_view message) { warn(message); });
}

bool enabled(Level level) { return spdlog::default_logger_raw()->should_log(to_spdlog(level)); }

// The message goes in as plain text, not as a format, so braces in it are printed as they stand.
void write(Level level, std::string_view message) {
  spdlog::default_logger_raw()->log(to_spdlog(level), message);
}

}  // namespace logging
