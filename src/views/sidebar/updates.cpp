/*
 * Acts on a click on the sidebar's update notice and carries app and hub updates through. Hub work
 * runs in detached coroutines that send a request in the background, then poll once a second until
 * the hub's status shows the change or the polls run out. Results go back through in_sidebar into
 * update_status, from which notice_for works out the next notice. Restarting the app itself takes
 * another path: a separate process is started first, and then the app quits.
 */
#include "views/sidebar/updates.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "api/client.h"
#include "gui/window.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/state.h"

// POSIX leaves it to the program to declare this. It is passed to posix_spawnp so that the new
// process inherits the app's environment.
extern char** environ;

namespace sidebar::updates {

namespace {

// At one poll a second this follows an install for about 30 minutes, plus the time the requests
// take; a hub restart gets about 30 seconds.
constexpr int kInstallPolls = 1800;
constexpr int kRestartPolls = 30;
constexpr auto kPollEvery = std::chrono::seconds(1);

// Runs `f` on the sidebar inside the window the task began in; nothing when either is gone.
template <class F>
void in_sidebar(gui::AsyncApp& acx, const gui::WeakEntity<Sidebar>& self, gui::WindowId window_id, F&& f) {
  // Callers pass lambdas that capture their locals by reference, so f must run within this call
  // and never be stored for later.
  gui::App* app = acx.app();
  auto entity = self.upgrade();
  if (!app || !entity) return;
  app->update_window(window_id, [&](gui::Window& w, gui::App& a) {
    entity->update(a, [&](Sidebar& me, gui::Context<Sidebar>& c) { f(me, w, c); });
  });
}

// The workspaces topic moves and the feeds load again, as after any change the sidebar made.
void finish(Sidebar& s, gui::Context<Sidebar>& cx) {
  refresh_after_change(s, cx);
  cx.notify();
}

}  // namespace

std::optional<UpdateNotice> notice_for(const Sidebar& s) {
  const auto& conn = s.client.connection();
  // Without a connection the hub counts as not local.
  return notice(s.update_status, ::updates::kAppVersion, conn && conn->is_local());
}

void on_update_clicked(const UpdateNotice& n, Sidebar& s, gui::Window& window, gui::Context<Sidebar>& cx) {
  if (const auto* a = std::get_if<Available>(&n)) {
    if (a->can_install) install_and_follow(s, a->version, window, cx);  // each click starts one more
    // The release page comes from the hub: only a web address reaches the system's opener.
    else if (a->url.starts_with("https://") || a->url.starts_with("http://")) cx.app().platform().open_url(a->url);
  } else if (const auto* u = std::get_if<Updating>(&n)) {
    // An update that runs by itself has nothing for the click to do.
    if (!u->needs_you) return;
    const auto& st = s.update_status;
    // The command is read from the present status, not from the notice, so each optional on the
    // way to it is checked. If one is empty, the click does nothing.
    if (!st || !st->self_update || !st->self_update->progress || !st->self_update->progress->command) return;
    const std::string& command = *st->self_update->progress->command;
    cx.app().platform().write_to_clipboard(command);
    kit::push_notification(window, cx.app(),
                           gui::SharedString("Copied. Run it in a terminal on the host; the update goes on once it has run:\n\n" +
                                             command));
  } else if (std::holds_alternative<RestartHub>(n)) {
    // The flag is set before the request goes out, so further clicks are ignored until
    // restart_hub_and_follow clears it.
    if (s.update_restarting) return;
    s.update_restarting = true;
    cx.notify();
    restart_hub_and_follow(s, window, cx);
  } else if (std::holds_alternative<ReopenApp>(n)) {
    ::updates::restart_app(window, cx.app());
  }
}

void install_and_follow(Sidebar& s, std::string version, gui::Window& window, gui::Context<Sidebar>& cx) {
  // The window may close while the task waits, so the task keeps its id and not a reference.
  const gui::WindowId window_id = window.id();
  cx.spawn([client = s.client, version = std::move(version), window_id](gui::WeakEntity<Sidebar> self,
                                                                         gui::AsyncApp acx) -> gui::Task<void> {
      auto post = acx.background_spawn([client, version] { return client.post_updates_install(version); });
      api::Result<api::UpdateStatus> answer = co_await std::move(post);
      if (!answer) {
        in_sidebar(acx, self, window_id, [&](Sidebar&, gui::Window& w, gui::Context<Sidebar>& c) {
          kit::push_notification(w, c.app(), gui::SharedString(answer.error().message));
        });
        co_return;
      }
      in_sidebar(acx, self, window_id, [&](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
        me.update_status = *answer;
        c.notify();
      });
      std::optional<api::UpdateStatus> last;
      // The loop ends when the hub reports the wanted version, when the install fails, or when the
      // polls run out. In the last case `last` stays empty and the status stored by the latest
      // successful poll remains.
      for (int i = 0; i < kInstallPolls && !last; ++i) {
        co_await acx.timer(kPollEvery);
        // With the sidebar gone there is nobody to show the result to, so the task stops without
        // the final refresh.
        if (!self.upgrade()) co_return;
        auto fetch = acx.background_spawn([client] { return client.get_updates(); });
        api::Result<api::UpdateStatus> status = co_await std::move(fetch);
        if (!status) continue;  // the hub may be restarting: try again
        // When installing 2.1, a hub that still answers 2.0 keeps the loop going, and the first
        // answer of 2.1 ends it.
        if (status->current == version) {
          last = std::move(*status);
          break;
        }
        bool failed = status->self_update && status->self_update->progress &&
                      status->self_update->progress->phase == "failed";
        // Each answer in between is stored so that the notice can show progress. It is copied
        // here, and the move into `last` has to come after, or the sidebar would get an emptied
        // status.
        in_sidebar(acx, self, window_id, [&](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
          me.update_status = *status;
          c.notify();
        });
        if (failed) last = std::move(*status);
      }
      in_sidebar(acx, self, window_id, [&](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
        if (last) me.update_status = std::move(*last);
        finish(me, c);
      });
    }).detach();
}

void restart_hub_and_follow(Sidebar& s, gui::Window& window, gui::Context<Sidebar>& cx) {
  const gui::WindowId window_id = window.id();
  cx.spawn([client = s.client, window_id](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto post = acx.background_spawn([client] { return client.post_server_restart(); });
      api::Result<void> answer = co_await std::move(post);
      if (!answer) {
        in_sidebar(acx, self, window_id, [&](Sidebar& me, gui::Window& w, gui::Context<Sidebar>& c) {
          // Cleared on failure too, or on_update_clicked would ignore every later try.
          me.update_restarting = false;
          kit::push_notification(w, c.app(), gui::SharedString(answer.error().message));
          c.notify();
        });
        co_return;
      }
      std::optional<api::UpdateStatus> last;
      for (int i = 0; i < kRestartPolls; ++i) {
        co_await acx.timer(kPollEvery);
        if (!self.upgrade()) co_return;
        auto fetch = acx.background_spawn([client] { return client.get_updates(); });
        api::Result<api::UpdateStatus> status = co_await std::move(fetch);
        // A failed request counts the same as an answer that still asks for a restart: the hub may
        // be down for the moment, so the loop tries again.
        if (status && !status->restart_required) {
          last = std::move(*status);
          break;
        }
      }
      in_sidebar(acx, self, window_id, [&](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
        // This also runs when the polls ran out, so the restart can be tried again. The stored
        // status is then left as it was.
        me.update_restarting = false;
        if (last) me.update_status = std::move(*last);
        finish(me, c);
      });
    }).detach();
}

}  // namespace sidebar::updates

namespace updates {

namespace {

// Starts `command` with its standard streams on /dev/null, without waiting for it.
std::optional<std::string> start_detached(const Command& command) {
  // The array holds pointers into the strings of `command`, which outlives the call, and must end
  // with a null pointer. The casts are needed because posix_spawnp takes pointers to non-const
  // char.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(command.program.c_str()));
  for (const auto& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child gets its own three streams, so it does not hold on to the terminal or pipes the app
  // was started with.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, command.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself instead of setting errno. An empty result from
  // this function means the process was started.
  if (rc != 0) return std::string(std::strerror(rc));
  return std::nullopt;
}

}  // namespace

// Quitting comes last: if the program cannot be found or the script cannot be started, a
// notification says so and the app keeps running.
void restart_app(gui::Window& window, gui::App& cx) {
  std::error_code ec;
  // On Linux this link points to the running program. The error_code form reports failure through
  // `ec` instead of throwing.
  std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) {
    kit::push_notification(window, cx, gui::SharedString("Could not find this app's program: " + ec.message()));
    return;
  }
  std::string program = resolve_current_program(running).string();
  // The script is given this process's id along with the program to start.
  if (auto failed = start_detached(restart_script(static_cast<long>(getpid()), std::move(program)))) {
    kit::push_notification(window, cx, gui::SharedString("Could not restart the app: " + *failed));
    return;
  }
  cx.quit();
}

}  // namespace updates
