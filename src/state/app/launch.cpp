/*
 * Reads the launch settings from the environment and looks for a deep link among the arguments.
 * Environment text passes through is_utf8 first, so a value that is not valid UTF-8 counts as
 * unset. Switches skip that check, as they match one exact value.
 */
#include "state/app/launch.h"

#include <cstdint>
#include <cstdlib>

namespace launch {

bool is_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<std::uint8_t>(s[i]);
    // The lead byte gives the length: 0xE2 means 3, while a stray continuation byte such as 0x80
    // gives 0 and is refused.
    std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    // A sequence cut off at the end is refused here, before the loop reads past the text.
    if (len == 0 || i + len > s.size()) return false;
    std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      auto c = static_cast<std::uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values beyond the last code point are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to an empty value passes and yields an empty string, not none.
  if (!v || !is_utf8(v)) return std::nullopt;
  return std::string(v);
}

bool env_switch(const char* name) {
  const char* v = std::getenv(name);
  return v && std::string_view(v) == "1";
}

LaunchOptions read_launch_options(std::chrono::steady_clock::time_point start) {
  LaunchOptions options;
  options.workspace = env_text("CX_WORKSPACE");
  options.space = env_text("CX_SPACE");
  if (env_switch("CX_TIMING")) options.started_at = start;
  return options;
}

bool is_primary_instance() {
  if (!env_text("CX_APP_ID")) return true;
  return env_switch("CX_TRAY");
}

std::optional<std::string> find_deep_link(std::span<const char* const> args) {
  constexpr std::string_view kScheme = "corvex:";
  for (std::size_t i = 1; i < args.size(); ++i) {
    // A null entry becomes an empty view, which the length test skips.
    std::string_view arg = args[i] ? std::string_view(args[i]) : std::string_view();
    if (arg.size() < kScheme.size()) continue;
    bool match = true;
    for (std::size_t k = 0; k < kScheme.size() && match; ++k) {
      char c = arg[k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == kScheme[k];
    }
    if (match) return std::string(arg);
  }
  return std::nullopt;
}

}  // namespace launch
