/*
 * Shows one dashboard record and keeps it up to date, making its hub calls off the main thread.
 * `make` starts `load_loop`, which writes each answer into the entity's public fields and
 * notifies; `render` reads those fields and picks between the record, a failure and an empty body.
 * `refresh` sends a request beside that loop and signals the Dashboards topic on success. Opening
 * a page takes another path: `open_road` fetches and writes the file in the background, then
 * `finish_open` opens it or reports why not. Tasks hold the page weakly and look it up again after
 * each wait.
 */
#include "views/dashboard/page.h"

#include <chrono>
#include <functional>
#include <variant>

#include "gui/window.h"
#include "kit/root.h"
#include "state/agent_status.h"
#include "state/changes.h"
#include "state/dashboard/dashboards.h"
#include "views/settings/rows.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/page_header.h"
#include "views/ui/placeholders.h"

namespace views::pages::dashboard {

namespace {

using Self = gui::WeakEntity<DashboardPage>;
using gui::px;

// The end of the road to the browser: the written file, a hub failure, or a failure of the
// wrapping or writing.
struct Opened {
  // `finish_open` tests these in order: a path means success, then `hub`, and `other` is used when
  // both optionals are empty.
  std::optional<std::string> path;
  std::optional<api::Failure> hub;
  std::string other;
};

// Runs inside the background job. A failed fetch returns before anything is written, and its
// api::Failure is kept whole so that `finish_open` can word it through `api::failure_text`; a
// write failure keeps only its message.
Opened write_page(std::string_view title, const api::Result<std::string>& fetched) {
  if (!fetched) return {std::nullopt, fetched.error(), {}};
  auto written = dashboards::write_sandboxed_page(title, *fetched);
  if (!written) return {std::nullopt, std::nullopt, written.error().message};
  return {*written, std::nullopt, {}};
}

// Runs on the main thread with a window that still exists, since a failure is shown as a
// notification in it. With `other` set to "disk full" the text reads "Could not open the page:
// disk full".
void finish_open(const Opened& opened, gui::Window& w, gui::App& app) {
  if (opened.path) {
    app.platform().open_url(*opened.path);
    return;
  }
  std::string text = opened.hub ? api::failure_text("Could not open the page", *opened.hub)
                                : "Could not open the page: " + opened.other;
  kit::push_notification(w, app, gui::SharedString(std::move(text)));
}

// Fetches with `fetch` off the main thread, writes the sandboxed file there too, then opens it in
// the window (a view or window gone by then drops the answer).
template <class Alive>
void open_road(std::function<api::Result<std::string>()> fetch, std::string title, gui::WindowId window, Alive alive,
               gui::App& app) {
  app.spawn([fetch = std::move(fetch), title = std::move(title), window, alive](gui::AsyncApp cx) -> gui::Task<void> {
       auto job = cx.background_spawn([fetch, title]() { return write_page(title, fetch()); });
       Opened opened = co_await job;
       cx.update([&](gui::App& a) {
         gui::Window* w = a.window(window);
         // The window is looked up by id after the wait because no reference to it may be kept
         // across `co_await`. The file is already written here; only the opening or the
         // notification is dropped.
         if (!w || !alive(a)) return;
         finish_open(opened, *w, a);
       });
     })
      .detach();
}

// Each pass fetches the record, applies the answer and then waits on the Dashboards topic, with 60
// s as the wait's duration. It has no other exit than the page being gone.
gui::Task<void> load_loop(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id) {
  using namespace std::chrono_literals;
  for (;;) {
    auto job = cx.background_spawn([client, id] { return client.get_dashboard(id); });
    api::Result<api::Dashboard> answer = co_await job;
    bool alive = self.update(cx, [&](DashboardPage& p, gui::Context<DashboardPage>& c) {
      if (answer) {
        // A good answer clears both failure marks, so a page that showed "not found" or a load
        // error recovers by itself on a later pass.
        p.not_found = false;
        p.load_error.reset();
        p.dashboard = std::move(answer.value());
      } else if (answer.error().is_status(404)) {
        p.not_found = true;
        // `render` shows its failure states only while there is no record, so the old one must go
        // for "not found" to appear. Any other failure leaves a record already on screen
        // untouched.
        p.dashboard.reset();
      } else if (!p.dashboard) {
        // Nothing to keep on screen: an empty page would look like a load that never ends.
        p.load_error = api::failure_text("Could not load the dashboard", answer.error());
      }
      c.notify();
    });
    // `update` on the weak handle reports false once the entity is gone, which ends the loop
    // before another wait.
    if (!alive) co_return;
    auto wait = changes::wait_for_topics(cx, {changes::ChangeTopic::Dashboards}, std::chrono::duration_cast<gui::Duration>(60s));
    co_await wait;
  }
}

gui::Task<void> refresh_task(Self self, gui::AsyncApp cx, api::ApiClient client, std::string id, gui::WindowId window) {
  auto job = cx.background_spawn([client, id] { return client.post_dashboard_refresh(id); });
  api::Result<api::Dashboard> answer = co_await job;
  cx.update([&](gui::App& app) {
    gui::Window* w = app.window(window);
    if (!w) return;
    self.update(app, [&](DashboardPage& p, gui::Context<DashboardPage>& c) {
      // Cleared on success and failure alike, or the button would stay dimmed and `refresh` would
      // keep returning early.
      p.refreshing = false;
      if (answer) {
        p.dashboard = std::move(answer.value());
        // `load_loop` waits on this same topic, so other open dashboard pages, and this one, fetch
        // again.
        changes::bump(changes::ChangeTopic::Dashboards);
      } else {
        kit::push_notification(*w, app, gui::SharedString(api::failure_text("Could not refresh the dashboard", answer.error())));
      }
      c.notify();
    });
  });
}

// Drawn at half opacity without a click when `dimmed`.
gui::Div action_button(const char* id, const char* label, ui::ButtonStyle style, bool dimmed,
                       std::optional<std::string> tooltip, std::function<void(gui::Window&, gui::App&)> click) {
  gui::Div b = ui::button(gui::SharedString(std::string(id)), std::nullopt, gui::SharedString(std::string(label)), style);
  if (dimmed) {
    // Nothing to click: neither the pointing hand nor the hover tint invites one.
    b.opacity(0.5f).cursor_default().hover([](gui::StyleRefinement&) {});
    // The tooltip explains why the button is dimmed; one passed with `dimmed` false is ignored.
    if (tooltip) b.tooltip_text(gui::SharedString(*tooltip));
  } else {
    b.on_click([click = std::move(click)](const gui::ClickEvent&, gui::Window& w, gui::App& app) { click(w, app); });
  }
  return b;
}

}  // namespace

gui::Entity<DashboardPage> DashboardPage::make(gui::App& app, api::ApiClient client, std::string dashboard_id) {
  return app.new_entity<DashboardPage>([&](gui::Context<DashboardPage>& cx) {
    // The values follow the field order in the header: the three `false` are `not_found`,
    // `conversation_live` and `refreshing`. Reordering those fields would swap them without a
    // compile error.
    DashboardPage p{std::nullopt, std::move(dashboard_id), std::move(client), false, false, false, {}, std::nullopt};
    // The parameters have been moved from, so the client and id are read from `p`. Without a
    // connection no loop starts, and the page keeps its title bar over an empty body.
    if (p.client.connection())
      p.load_task = cx.spawn([client = p.client, id = p.dashboard_id](Self s, gui::AsyncApp acx) { return load_loop(s, acx, client, id); });
    return p;
  });
}

void DashboardPage::set_conversation_live(bool live, gui::Context<DashboardPage>& cx) {
  // An unchanged value causes no redraw, so the host can call this as often as it likes.
  if (live == conversation_live) return;
  conversation_live = live;
  cx.notify();
}

void DashboardPage::refresh(gui::Window& w, gui::Context<DashboardPage>& cx) {
  if (refreshing) return;
  // Set before the task starts, so a second click while the request is running is dropped by the
  // test above.
  refreshing = true;
  cx.notify();
  cx.spawn([client = client, id = dashboard_id, window = w.id()](Self s, gui::AsyncApp acx) {
      return refresh_task(s, acx, client, id, window);
    }).detach();
}

void DashboardPage::open_in_browser(gui::Window& w, gui::Context<DashboardPage>& cx) {
  if (!dashboard) return;
  Self self = cx.weak_entity();
  // The copies of client and id belong to the background job. The check holds the page weakly, so
  // a slow fetch does not keep a closed page alive.
  open_road([client = client, id = dashboard->id] { return client.get_dashboard_page(id); }, dashboard->title, w.id(),
            [self](gui::App&) { return self.upgrade().has_value(); }, cx.app());
}

void open_conversation_page(api::ApiClient client, std::string conversation_id, std::string path, std::string title,
                            gui::Window& window, gui::App& app) {
  // There is no view to outlive here, so the check is always true and only a closed window drops
  // the answer.
  open_road([client = std::move(client), conversation_id = std::move(conversation_id), path = std::move(path)] {
              return client.get_conversation_page(conversation_id, path);
            },
            std::move(title), window.id(), [](gui::App&) { return true; }, app);
}

gui::AnyElement DashboardPage::render(gui::Window&, gui::Context<DashboardPage>& cx) {
  const auto& pal = ui::pal();
  const float z = ui::zoom();
  auto page = gui::div().id("dashboard-page").flex().flex_col().size_full();
  if (!dashboard) {
    page.child(ui::page_header(cx.app(), {ui::Crumb::plain("Dashboard")}));
    auto body = gui::div().id("dashboard-body").flex_1().min_h(px(0)).flex().flex_col().items_center().justify_center();
    // With neither mark set the first load is still running and the body stays empty. `not_found`
    // is tested first, so it wins over a load error left from an earlier pass.
    if (not_found) body.child(ui::empty_state("dashboard", "Dashboard not found", {"It may have been deleted."}));
    else if (load_error) body.child(ui::empty_state("dashboard", "The dashboard could not be loaded", {std::string_view(*load_error)}).id("dashboard-failed"));
    return gui::AnyElement(std::move(page).child(std::move(body)));
  }
  const api::Dashboard& d = *dashboard;
  const std::int64_t now = agent_status::wall_clock_ms();
  // `requested` comes from the record and the current time, `refreshing` from this page's own
  // request; either one dims the refresh button.
  const bool requested = d.refresh_in_progress(now);
  std::string status = requested ? "Refreshing in its conversation\u2026" : dashboards::updated_label(d.updated_at, now);
  Self self = cx.weak_entity();
  auto refresh = action_button("dashboard-refresh", "Refresh", ui::ButtonStyle::Outlined, requested || refreshing, std::nullopt,
                               [self](gui::Window& w, gui::App& app) {
                                 self.update(app, [&](DashboardPage& p, gui::Context<DashboardPage>& c) { p.refresh(w, c); });
                               });
  // Both an id and a live conversation are needed, and `why` names the first that is missing.
  // `conversation_live` starts false, so the button stays dimmed until the host calls
  // `set_conversation_live(true)`.
  const bool can_open = d.conversation_id && conversation_live;
  std::optional<std::string> why;
  if (!d.conversation_id) why = "The conversation it came from is gone.";
  else if (!conversation_live) why = "The conversation it came from is archived.";
  auto conversation = action_button("dashboard-conversation", "Open conversation", ui::ButtonStyle::Outlined, !can_open, why,
                                    [self](gui::Window&, gui::App& app) {
                                      self.update(app, [](DashboardPage& p, gui::Context<DashboardPage>& c) {
                                        // Tested again at the click, because the record or the
                                        // live flag may have changed since this button was drawn.
                                        if (p.dashboard && p.dashboard->conversation_id && p.conversation_live)
                                          c.emit(OpenConversation{*p.dashboard->conversation_id});
                                      });
                                    });
  auto trailing = gui::div().flex().items_center().gap(gui::rems(0.5f))
                      .child(gui::div().id("dashboard-status").text_size(px(12 * z)).text_color(pal.fg_faint).child(status))
                      .child(std::move(refresh))
                      .child(std::move(conversation));
  page.child(ui::page_header(cx.app(), {ui::Crumb::plain(gui::SharedString(d.title))}, {}, gui::AnyElement(std::move(trailing))));

  auto open = ui::button("dashboard-open", "open", "Open in browser", ui::ButtonStyle::Accent);
  open.on_click([self](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
    self.update(app, [&](DashboardPage& p, gui::Context<DashboardPage>& c) { p.open_in_browser(w, c); });
  });
  std::string title = d.icon ? *d.icon + " " + d.title : d.title;
  auto row = settings::setting_row(
      title, std::string("The app cannot show this page itself, so it opens in your browser, in a sandbox that cannot reach anything else."),
      gui::AnyElement(std::move(open)), true);
  auto column = gui::div().flex_none().w_full().max_w(px(640 * z)).flex().flex_col().pt(px(64 * z)).pb(px(80 * z)).px_(gui::rems(1.5f))
                    .child(std::move(row));
  // The zero minimum height lets this area shrink below its content, which is what makes it scroll
  // instead of growing past the window.
  page.child(gui::div().id("dashboard-scroll").flex_1().min_h(px(0)).overflow_y_scroll().flex().flex_col().items_center().child(std::move(column)));
  return gui::AnyElement(std::move(page));
}

}  // namespace views::pages::dashboard
