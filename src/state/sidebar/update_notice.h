#pragma once
// The sidebar's update card: what the hub's update status asks of the user, and how this program
// restarts into a newer installed copy of itself. No drawing, no hub calls.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/update.h"

namespace updates {

// This program's release version, compared with the version the local hub runs.
inline constexpr std::string_view kAppVersion = "0.1.5-beta";

// Only ASCII letters, digits, ".", "+" and "-" (an empty text counts).
bool is_version_text(std::string_view text);

// The program to restart into: the copy "current.txt" names beside the running program's
// "app-{version}" folder when it exists; otherwise the running program itself.
std::filesystem::path resolve_current_program(const std::filesystem::path& running);

// The relaunch child: a shell that waits for `pid` to end and then runs `program` in its place.
// The program travels as an argument, never inside the script text.
struct Command {
  std::string program;
  std::vector<std::string> args;
};
Command restart_script(long pid, std::string program);

}  // namespace updates

namespace sidebar::updates {

struct Available {
  std::string version;
  std::string url;
  bool can_install = false;
  bool operator==(const Available&) const = default;
};
struct Updating {
  std::string version;
  bool needs_you = false;
  bool operator==(const Updating&) const = default;
};
struct RestartHub {
  std::string version;  // installed, waiting for the restart
  bool operator==(const RestartHub&) const = default;
};
struct ReopenApp {
  std::string version;  // what the local hub runs
  bool operator==(const ReopenApp&) const = default;
};
using UpdateNotice = std::variant<Available, Updating, RestartHub, ReopenApp>;

// The card for a status, or none (also while the feed has not loaded).
std::optional<UpdateNotice> notice(const std::optional<api::UpdateStatus>& status, std::string_view app_version,
                                   bool is_local);
std::string banner_title(const UpdateNotice& n);
std::string banner_detail(const UpdateNotice& n);

}  // namespace sidebar::updates
