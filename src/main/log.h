#pragma once
// The program's log: lines on standard error through spdlog, filtered by CORVEX_LOG ("error",
// "warn", "info", "debug", "trace" or "off"; "warn" by default). CORVEX_LOG_STYLE ("auto",
// "always", "never") decides whether the level is coloured; "auto" colours only a terminal.
// The header stays free of spdlog so that any module can log cheaply.
#include <string_view>

namespace logging {

enum class Level { Error, Warn, Info, Debug, Trace };

// Reads the two variables; may be called again (tests do) and replaces the previous logger.
void init();
bool enabled(Level level);
void write(Level level, std::string_view message);

inline void error(std::string_view m) { write(Level::Error, m); }
inline void warn(std::string_view m) { write(Level::Warn, m); }
inline void info(std::string_view m) { write(Level::Info, m); }
inline void debug(std::string_view m) { write(Level::Debug, m); }

}  // namespace logging
