#pragma once
// What the entry reads from the environment and the command line before anything starts.
#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace launch {

// What the entry hands to every window it opens.
struct LaunchOptions {
  std::optional<std::string> workspace;                          // CX_WORKSPACE
  std::optional<std::string> space;                              // CX_SPACE
  std::optional<std::chrono::steady_clock::time_point> started_at;  // only with CX_TIMING "1"
};

// The variable's value when it is set and valid UTF-8.
std::optional<std::string> env_text(const char* name);
// A switch of the shell: on only when its value is exactly "1".
bool env_switch(const char* name);

// Reads CX_WORKSPACE, CX_SPACE and CX_TIMING, in that order.
LaunchOptions read_launch_options(std::chrono::steady_clock::time_point start);
// Primary unless CX_APP_ID is set (and valid text), in which case only CX_TRAY "1" makes it one.
bool is_primary_instance();

// The first argument (after the program's name) whose ASCII lower-case form begins with
// "corvex:", exactly as typed; later arguments are not examined.
std::optional<std::string> find_deep_link(std::span<const char* const> args);

// Whether `text` is valid UTF-8.
bool is_utf8(std::string_view text);

}  // namespace launch
