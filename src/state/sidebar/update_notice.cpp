/*
 * Supports restarting into an updated program and tells the user about updates.
 * resolve_current_program finds which installed copy to start, and restart_script builds the
 * command that starts a program once the old process is gone. Separately, notice reduces an update
 * status to at most one notice, which banner_title and banner_detail turn into text.
 */
#include "state/sidebar/update_notice.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace updates {

// Compares ASCII ranges directly, so the locale has no say. Empty text passes, which is why the
// caller below tests the length itself.
bool is_version_text(std::string_view text) {
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '+' ||
              c == '-';
    if (!ok) return false;
  }
  return true;
}

namespace {

// A line break at the end of the file would fail is_version_text, so the name is stripped first:
// "app-1.3" plus a newline becomes "app-1.3".
std::string trimmed(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

// Falls back to the running path whenever a step fails, so the caller gets a path in each case. A
// program in root/app-1.2 with "app-1.3" in root/current.txt resolves to the same file name in
// root/app-1.3, if that exists.
std::filesystem::path resolve_current_program(const std::filesystem::path& running) {
  const std::filesystem::path folder = running.parent_path();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  if (folder.filename().string().rfind("app-", 0) != 0) return running;
  const std::filesystem::path root = folder.parent_path();
  std::ifstream in(root / "current.txt", std::ios::binary);
  if (!in) return running;
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) return running;
  std::string name = trimmed(text.str());
  // The name becomes a path part: only "app-" and a version, never a separator or "..".
  if (name.size() <= 4 || name.rfind("app-", 0) != 0 || !is_version_text(name)) return running;
  std::filesystem::path candidate = root / name / running.filename();
  std::error_code ec;
  // The error_code form reports trouble as false instead of throwing, which leads to the fallback.
  return std::filesystem::exists(candidate, ec) ? candidate : running;
}

Command restart_script(long pid, std::string program) {
  // Linux adds this ending to the /proc path of a running program whose file was removed or
  // replaced; without it the path can name the new file.
  constexpr std::string_view kDeleted = " (deleted)";
  if (program.size() > 9 && program.size() >= kDeleted.size() &&
      program.compare(program.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    program.resize(program.size() - kDeleted.size());
  // After the script come $0, a label, then $1, the pid, and $2, the program. Passing them as
  // arguments keeps spaces and quotes in the path from being read as shell code. kill -0 sends no
  // signal and only tests for the process, and exec replaces the waiting shell with the program.
  return Command{"sh",
                 {"-c", "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"", "corvex-relaunch",
                  std::to_string(pid), std::move(program)}};
}

}  // namespace updates

namespace sidebar::updates {

// The first matching case wins, so an update in progress hides the rest, and a needed server
// restart comes before reopening the app.
std::optional<UpdateNotice> notice(const std::optional<api::UpdateStatus>& status, std::string_view app_version,
                                   bool is_local) {
  if (!status || !status->enabled) return std::nullopt;
  const api::UpdateStatus& s = *status;
  // A failed update is not progress: it falls through, so the later cases can still apply.
  if (s.self_update && s.self_update->progress && s.self_update->progress->phase != "failed")
    return Updating{s.self_update->progress->version, s.self_update->progress->phase == "waiting"};
  if (s.restart_required) return RestartHub{s.installed};
  // Only a local server's version is compared with the app's, and an empty version is treated as
  // unknown.
  if (is_local && !s.current.empty() && s.current != app_version) return ReopenApp{s.current};
  if (s.latest && s.update_available)
    return Available{s.latest->version, s.latest->url, s.self_update && s.self_update->available};
  return std::nullopt;
}

namespace {
// Joins several lambdas into one object whose overloads std::visit picks from by type. A notice
// type that no lambda accepts fails to compile.
template <class... F>
struct Over : F... {
  using F::operator()...;
};
template <class... F>
Over(F...) -> Over<F...>;
}  // namespace

// std::visit needs the same return type from each lambda, so bare literals are wrapped in
// std::string here and below.
std::string banner_title(const UpdateNotice& n) {
  return std::visit(Over{
                        [](const Available& a) {
                          return a.can_install ? "Update to " + a.version : "corvex " + a.version + " is available";
                        },
                        [](const Updating& u) {
                          return u.needs_you ? "Updating to " + u.version + ": needs you"
                                             : "Updating to " + u.version + "\xE2\x80\xA6";
                        },
                        [](const RestartHub&) { return std::string("Restart to update"); },
                        [](const ReopenApp&) { return std::string("Restart the app"); },
                    },
                    n);
}

std::string banner_detail(const UpdateNotice& n) {
  return std::visit(
      Over{
          [](const Available& a) {
            return a.can_install ? "Download, check and install " + a.version +
                                       ", then restart into it (terminals and agents keep running)"
                                 : std::string("Open the release page to download it");
          },
          [](const Updating& u) {
            return u.needs_you ? std::string("Copy the command to run in a terminal; the update goes on once it has run")
                               : std::string("Follow it in Settings \xE2\x80\xBA Updates");
          },
          [](const RestartHub& r) {
            return r.version + " is installed: restart the server to run it (terminals and agents keep running)";
          },
          [](const ReopenApp& r) { return "The server runs " + r.version + ": reopen the app to update it too"; },
      },
      n);
}

}  // namespace sidebar::updates
