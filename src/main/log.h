#pragma once
// The program's log: whole lines on standard error, filtered by CORVEX_LOG ("error", "warn",
// "info", "debug", "trace" or "off"; "warn" by default). CORVEX_LOG_STYLE ("auto", "always",
// "never") decides whether the level is coloured; "auto" colours only a terminal.
#include <string_view>

namespace logging {

enum class Level { Error, Warn, Info, Debug, Trace };

void init();
bool enabled(Level level);
void write(Level level, std::string_view message);

inline void error(std::string_view m) { write(Level::Error, m); }
inline void warn(std::string_view m) { write(Level::Warn, m); }
inline void info(std::string_view m) { write(Level::Info, m); }
inline void debug(std::string_view m) { write(Level::Debug, m); }

}  // namespace logging
