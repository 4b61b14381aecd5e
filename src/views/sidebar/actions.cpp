/*
 * Runs the sidebar's actions that change data through the API and brings the sidebar up to date
 * afterwards. A job does its request in the background and returns a step, which is applied later
 * to the sidebar in the window the action came from. Repository actions are passed on to the
 * discovered module.
 */
#include "views/sidebar/actions.h"

#include <memory>
#include <optional>

#include "gui/window.h"
#include "kit/root.h"
#include "state/changes.h"
#include "views/sidebar/discovered.h"
#include "views/sidebar/open.h"
#include "views/sidebar/render_parts.h"

namespace sidebar {

namespace {

using changes::ChangeTopic;

}  // namespace

void refresh_after_change(Sidebar& s, gui::Context<Sidebar>& cx) {
  changes::bump(ChangeTopic::Workspaces);
  s.request_reload();
  cx.emit(SidebarEvent(DataChanged{}));
}

// `job` runs off the main thread with its own copy of the client, so it must not touch the
// sidebar. What it wants changed there goes into the returned step.
void spawn_apply_request(Sidebar& s, ApplyJob job, std::string failure_words, gui::Window& window, gui::Context<Sidebar>& cx) {
  auto work = std::make_shared<gui::Task<api::Result<ApplyStep>>>(
      cx.background_spawn([client = s.client, job = std::move(job)] { return job(client); }));
  const gui::WindowId window_id = window.id();
  cx.spawn([work, window_id, words = std::move(failure_words)](gui::WeakEntity<Sidebar> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto answer = std::move(*work);
      api::Result<ApplyStep> result = co_await answer;
      gui::App* app = acx.app();
      auto entity = self.upgrade();
      // The sidebar may have closed during the wait. The step is then dropped, though the request
      // itself has already been carried out.
      if (!app || !entity) co_return;
      app->update_window(window_id, [&](gui::Window& w, gui::App& a) {
        entity->update(a, [&](Sidebar& me, gui::Context<Sidebar>& c) {
          if (!result) {
            kit::push_notification(w, c.app(), api::failure_text(words, result.error()));
            return;
          }
          (*result)(me, w, c);
          data_changed(me);  // a step may edit what the rows show
        });
      });
    }).detach();
}

void make_terminal_space(Sidebar& s, const std::string& terminal_id, gui::Window& w, gui::Context<Sidebar>& cx) {
  // No workspace is sent when all are shown or the general one is selected; otherwise the selected
  // one is.
  const std::optional<std::string> workspace =
      s.all_workspaces || s.workspace_id == std::string(kGeneralWorkspace) ? std::nullopt : s.workspace_id;
  spawn_apply_request(
      s,
      [terminal_id, workspace](const api::ApiClient& c) -> api::Result<ApplyStep> {
        auto made = c.post_terminal_space(terminal_id, workspace);
        if (!made) return made.take_error();
        return ApplyStep([made = std::move(*made)](Sidebar& me, gui::Window&, gui::Context<Sidebar>& c) {
          changes::bump(ChangeTopic::Terminals);
          refresh_after_change(me, c);
          open_space(me, made.space_id, made.tab.id, std::nullopt, std::nullopt, c);
        });
      },
      "Not made a space", w, cx);
}

// The discovered repositories' own module does both.
void open_repository(Sidebar& s, const std::string& path, gui::Window& w, gui::Context<Sidebar>& cx) {
  discovered::open_repository(s, path, w, cx);
}

// The flag is inverted on the way: `hidden` true reaches hide_repository as false.
void toggle_repository_hidden(Sidebar& s, const std::string& path, bool hidden, gui::Window& w, gui::Context<Sidebar>& cx) {
  discovered::hide_repository(s, path, !hidden, w, cx);
}

}  // namespace sidebar
