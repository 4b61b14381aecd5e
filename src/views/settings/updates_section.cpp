// The updates section of the app settings page: which version the host's hub runs, how it was
// installed, what a newer release brings, and the check and install the hub carries out.
#include <chrono>

#include "gui/window.h"
#include "json/value.h"
#include "state/settings/update_texts.h"
#include "views/markdown/markdown.h"
#include "views/settings/rows.h"
#include "views/settings/app_settings_page.h"
#include "views/settings/app_settings_sections.h"
#include "views/settings/app_settings_texts.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"

namespace app_settings {

using gui::AnyElement;
using gui::rems;
using ui::zpx;
using Weak = gui::WeakEntity<AppSettingsPage>;

namespace {

// Bounds how long install_update watches the hub. Each round first waits kPollEvery, so 1800
// rounds are at least 30 minutes, plus the time the requests themselves take. Rounds whose request
// fails count too. When they run out, polling just ends and the page keeps the last status it
// received.
constexpr int kInstallPolls = 1800;
constexpr auto kPollEvery = std::chrono::seconds(1);

using Click = std::function<void(gui::Window&, gui::App&)>;

// Adapts a Click to the element's click handler by dropping the event, then passes the element
// through tab_stop. The handler owns `click` and all it captured, so captures must outlive the
// frame: values or weak handles, not references into the status being drawn.
gui::Div clickable(gui::Div el, Click click) {
  return ui::tab_stop(
      el.on_click([click = std::move(click)](const gui::ClickEvent&, gui::Window& w, gui::App& app) { click(w, app); }));
}

AnyElement button(const std::string& id, const std::string& label, Click click) {
  return clickable(ui::rect_button(gui::SharedString(id), std::nullopt, label, ui::ButtonStyle::Outlined), std::move(click));
}

// The closure keeps its own copy of the address, so it still works after the page has replaced the
// status it was read from.
Click open_url(std::string url) {
  return [url = std::move(url)](gui::Window&, gui::App& app) { app.platform().open_url(url); };
}

// A row that sits under another one: a divider in the line colour at 60 % above it.
gui::Div bordered_top(gui::Div el) {
  return el.border_t(gui::px(1)).border_color(ui::with_alpha(ui::pal().line, 0.6f));
}

// Returns a Div rather than an AnyElement so that callers can still add layout: progress_card lets
// the box grow in its row, git_block gives it a margin and its own alignment.
gui::Div code_box(const std::string& id, const std::string& text) {
  const auto& p = ui::pal();
  return gui::div()
      .id(gui::SharedString(id))
      .rounded(zpx(6))
      .bg(p.panel)
      .py(rems(0.5f))
      .px_(rems(0.75f))
      .font_family("monospace")
      .text_size(zpx(12))
      .text_color(p.fg)
      .child(gui::SharedString(text));
}

// Builds the short form of the notes: the optional headline, then one dotted line per entry of
// `sections`. With neither, the result is an empty column.
AnyElement summary_block(const api::ChangelogSummary& s) {
  const auto& p = ui::pal();
  auto col = gui::div().id("release-summary").flex().flex_col().gap(zpx(2));
  if (s.headline)
    col.child(gui::div().text_size(zpx(13)).line_height(zpx(20)).text_color(p.fg_muted).mb(rems(0.25f)).child(gui::SharedString(*s.headline)));
  for (const std::string& line : s.sections)
    col.child(gui::div()
                  .flex()
                  .flex_row()
                  .items_center()
                  .gap(rems(0.5f))
                  .child(gui::div().w(zpx(4)).h(zpx(4)).flex_none().rounded(gui::px(9999)).bg(p.fg_faint))
                  .child(gui::div().text_size(zpx(12)).line_height(zpx(20)).text_color(p.fg_subtle).child(gui::SharedString(line))));
  return col;
}

// Draws one header per change and, under the open ones, the notes. Whether a row is open comes
// from updates::change_open, given the row's index, its version and `flipped`; the click handler
// only edits that set. The version also forms the element ids, so it has to be unique within the
// list, or two rows would share ids and fold together.
AnyElement change_list(const api::UpdateStatus& status, const std::set<std::string>& flipped, Weak weak, gui::Window& window,
                       gui::App& cx) {
  const auto& p = ui::pal();
  auto list = gui::div().id("release-changes").flex().flex_col().pb(rems(0.75f));
  for (std::size_t i = 0; i < status.changes.size(); ++i) {
    const api::ReleaseChange& change = status.changes[i];
    const bool open = updates::change_open(i, change.version, flipped);
    auto header = gui::div()
                      .id(gui::SharedString("change-" + change.version))
                      .h(zpx(32))
                      .flex()
                      .flex_row()
                      .items_center()
                      .gap(rems(0.5f))
                      .px_(rems(0.5f))
                      .rounded(zpx(6))
                      .cursor_pointer()
                      .hover([](gui::StyleRefinement& s) { s.bg(ui::pal().hover); });
    header.child(ui::caret(open));
    header.child(gui::div().text_size(zpx(13)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(gui::SharedString(change.version)));
    if (auto date = updates::date_text(change.published_at))
      header.child(gui::div().text_size(zpx(12)).text_color(p.fg_subtle).child(gui::SharedString(*date)));
    if (change.prerelease) header.child(gui::div().text_size(zpx(12)).text_color(p.fg_faint).child("prerelease"));
    // A change without an address gets no link, and its header then only folds and unfolds.
    if (!change.url.empty())
      header.child(gui::div()
                       .id(gui::SharedString("change-page-" + change.version))
                       .ml(gui::auto_length())
                       .flex_none()
                       .text_size(zpx(12))
                       .text_color(p.fg_subtle)
                       .cursor_pointer()
                       .hover([](gui::StyleRefinement& s) { s.text_color(ui::pal().fg); })
                       .on_click([url = change.url](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                         // The link lies inside the header, which has a click handler of its own.
                         // Without this, opening the release page would also fold or unfold the
                         // row.
                         w.stop_propagation();
                         app.platform().open_url(url);
                       })
                       .child("Release page"));
    // The handler copies the version and holds the page weakly, because it outlives this loop and
    // must neither refer to `change` nor keep the page alive.
    header.on_click([weak, version = change.version](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      weak.update(app, [&](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) {
        // erase returns how many entries it removed, which makes this a toggle. The first click on
        // "1.4.0" removes 0, so the version is inserted; the second removes 1, and the set is back
        // as it was.
        if (!pg.expanded_changes.erase(version)) pg.expanded_changes.insert(version);
        c.notify();
      });
    });
    list.child(std::move(header));
    // A closed row ends here, so its markdown isn't rendered until it is opened.
    if (!open) continue;
    auto body = gui::div().flex().flex_col().pt(rems(0.25f)).pr(rems(0.5f)).pb(rems(0.75f)).pl(zpx(28));
    if (change.changelog)
      body.child(forge_text::render_markdown(window, cx, "change-notes-" + change.version, *change.changelog, true));
    else
      body.child(gui::div().text_size(zpx(12)).text_color(p.fg_faint).child("This release's notes say nothing about what changed."));
    list.child(std::move(body));
  }
  return list;
}

// Turns the decisions already taken in `card` into elements. `card` must be built from this same
// `status`: both controls read `status.latest`, and the single-release notes read `status.running`
// and its changelog, without checking that they are set.
AnyElement release_card(AppSettingsPage& page, const api::UpdateStatus& status, const updates::ReleaseCard& card, Weak weak,
                        gui::Window& window, gui::App& cx) {
  using C = updates::ReleaseCard::Control;
  using N = updates::ReleaseCard::Notes;
  std::optional<AnyElement> control;
  if (card.control == C::ReleaseAndUpdate) {
    const bool running = updates::install_running(status);
    // In a narrow card the second button goes under the first rather than past the card's edge.
    auto pair = gui::div().flex().flex_row().flex_wrap().justify_end().items_center().gap(rems(0.5f));
    pair.child(button("open-release", "Release page", open_url(status.latest->url)));
    auto update = ui::rect_button("update-now", std::nullopt, running ? "Updating\u2026" : "Update now", ui::ButtonStyle::Accent);
    // During an install the button is drawn with its "Updating…" label but gets no handler here.
    // Otherwise it captures the version it was drawn for, so a click installs the release the user
    // saw even if the status has changed since.
    if (!running)
      update = clickable(std::move(update), [weak, version = status.latest->version](gui::Window&, gui::App& app) {
        weak.update(app, [&](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) {
          // A status with a running install makes the button inert, whatever was drawn.
          if (pg.updates && updates::install_running(*pg.updates)) return;
          pg.install_update(version, c);
        });
      });
    pair.child(std::move(update));
    control = AnyElement(std::move(pair));
  } else if (card.control == C::GetIt) {
    control = button("open-release", "Get it", open_url(status.latest->url));
  }
  auto col = gui::div().id("release-card").flex().flex_col().pb(rems(1));
  // For a source checkout the card is set off from the version row above by a divider.
  if (status.is_source_checkout()) col = bordered_top(std::move(col));
  col.child(settings::setting_row(card.title, card.description.empty() ? std::nullopt : std::optional<std::string>(card.description),
                                  std::move(control), true));
  if (card.summary) col.child(summary_block(*card.summary));
  if (card.notes != N::None) {
    const auto& p = ui::pal();
    col.child(gui::div()
                  .id("see-all-changes")
                  .mt(rems(0.5f))
                  .text_size(zpx(12))
                  .font_weight(gui::FontWeight::Medium)
                  .text_color(p.accent)
                  .cursor_pointer()
                  .on_click([weak](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                    weak.update(app, [](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) {
                      // The flag lives on the page, not in the card, so the notes stay unfolded
                      // when a poll replaces the status and the card is built again. Both kinds of
                      // notes share it.
                      pg.show_all_changes = !pg.show_all_changes;
                      c.notify();
                    });
                  })
                  .child(page.show_all_changes ? "Hide the changes" : "See all changes"));
    if (page.show_all_changes) {
      auto notes = gui::div().flex().flex_col().mt(rems(0.5f));
      // Changes gives the foldable list per release; the other remaining kind shows the changelog
      // of the running version as one text.
      if (card.notes == N::Changes) notes.child(change_list(status, page.expanded_changes, weak, window, cx));
      else notes.child(forge_text::render_markdown(window, cx, "running-notes-" + status.running->version, *status.running->changelog, true));
      col.child(std::move(notes));
    }
  }
  return col;
}

// Shows the state of an install reported by the hub. The message appears in one of two places: as
// the row's description while things go on, or in the danger colour below once the phase is
// "failed". The button exists only if updates::retry_label gives a label, and it asks for the
// version named in the progress, not the latest one.
AnyElement progress_card(const api::SelfUpdateProgress& progress, Weak weak) {
  const bool failed = progress.phase == "failed";
  std::optional<AnyElement> control;
  if (std::optional<std::string> label = updates::retry_label(progress))
    control = button("retry-update", *label, [weak, version = progress.version](gui::Window&, gui::App& app) {
      weak.update(app, [&](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) { pg.install_update(version, c); });
    });
  std::optional<std::string> description;
  if (progress.message && !failed) description = progress.message;
  auto col = gui::div().id("update-progress").flex().flex_col().pb(rems(1));
  col.child(settings::setting_row(updates::progress_title(progress), description, std::move(control), true));
  // In this phase the hub supplies a command, which is shown as text with a button to copy it; the
  // page itself doesn't run it.
  if (progress.phase == "waiting" && progress.command) {
    auto row = gui::div().mt(rems(0.75f)).flex().flex_row().items_start().gap(rems(0.5f));
    // A flex item normally won't shrink below the width of its content. The zero minimum lets a
    // long command give way, so the Copy button keeps its place in the row.
    row.child(code_box("update-command", *progress.command).flex_1().min_w(gui::px(0)));
    row.child(button("copy-update-command", "Copy", [command = *progress.command](gui::Window&, gui::App& app) {
      app.platform().write_to_clipboard(command);
    }));
    col.child(std::move(row));
  }
  if (failed && progress.message)
    col.child(gui::div()
                  .id("update-error")
                  .mt(rems(0.5f))
                  .text_size(zpx(12))
                  .text_color(ui::pal().danger)
                  .child(gui::SharedString(*progress.message)));
  return col;
}

AnyElement git_block() {
  auto col = gui::div().id("update-git").flex().flex_col().pb(rems(1));
  col.child(settings::setting_row("Update with git", "Pull the branch, then start corvex again the way you started it", std::nullopt, true));
  col.child(code_box("update-git-pull", "git pull").mt(rems(0.75f)).self_start());
  return col;
}

}  // namespace

// Builds the section's rows from the page's current state, without requests of its own. Until a
// status exists there is a single row: the older-server text if load_updates got a 404, otherwise
// pending_row with the last error, if there is one. After that come the version, restart, release,
// progress and git rows, each on its own condition, so several can show together.
std::vector<AnyElement> AppSettingsPage::render_updates(gui::Window& window_ref, gui::Context<AppSettingsPage>& cx) {
  std::vector<AnyElement> out;
  if (!updates) {
    if (updates_older)
      out.push_back(settings::setting_row("Version", "This host cannot say whether a newer version exists (an older server)",
                                          std::nullopt, true));
    else out.push_back(pending_row(updates_error, "update-version", true));
    return out;
  }
  // This reference is good only for this call, since the answers to requests replace or reset
  // `updates`. Click handlers therefore capture copies and the weak handle.
  const api::UpdateStatus& s = *updates;
  Weak weak = cx.weak_entity();
  const bool checkout = s.is_source_checkout();
  std::optional<AnyElement> check;
  // A source checkout has no check button here; git_block at the end tells the user how to update
  // instead.
  if (!checkout)
    check = button("check-updates", checking_updates ? "Checking\u2026" : "Check for updates", [weak](gui::Window&, gui::App& app) {
      weak.update(app, [](AppSettingsPage& pg, gui::Context<AppSettingsPage>& c) { pg.check_updates(c); });
    });
  auto version = gui::div().id("update-version").flex().flex_col();
  // with_search_highlight takes the element over and hands back the one to go on with, so the row
  // has to be added to its result.
  version = settings::with_search_highlight("Version", std::move(version));
  version.child(settings::setting_row("corvex " + s.current, updates::install_line(s), std::move(check), true));
  out.push_back(std::move(version));

  // The restart hint is held back after a failed install, where the progress card may have an
  // error to show instead.
  if (s.enabled && s.restart_required && !updates::install_failed(s))
    out.push_back(bordered_top(gui::div().id("update-restart").flex().flex_col())
                      .child(settings::setting_row(s.installed + " is installed",
                                                   "Restart to update from the sidebar's footer: terminals and agents keep running",
                                                   std::nullopt, true)));
  if (std::optional<updates::ReleaseCard> card = updates::release_card(s))
    out.push_back(release_card(*this, s, *card, weak, window_ref, cx.app()));
  if (s.self_update && s.self_update->progress) out.push_back(progress_card(*s.self_update->progress, weak));
  if (checkout) out.push_back(git_block());
  return out;
}

// Fetches the status and sets all three fields together, so they always describe the same answer.
// A failure also drops the status shown before, unlike in check_updates. A 404 sets both
// `updates_older` and `updates_error`, which is why render_updates tests the former first.
void AppSettingsPage::load_updates(gui::Context<AppSettingsPage>& cx) {
  run([api = api] { return api.get_updates(); },
      [](AppSettingsPage& me, api::Result<api::UpdateStatus> r, gui::Context<AppSettingsPage>&) {
        me.updates_older = !r && r.error().is_status(404);
        me.updates_error = r ? std::nullopt : std::optional<std::string>(api::shown_reason(r.error()));
        if (r) me.updates = std::move(*r);
        else me.updates.reset();
      },
      cx);
}

void AppSettingsPage::check_updates(gui::Context<AppSettingsPage>& cx) {
  // Allows one check at a time: further clicks are ignored until the answer clears the flag, which
  // happens on success and failure alike.
  if (checking_updates) return;
  checking_updates = true;
  // Redraws at once, so the button reads "Checking…" while the request is under way.
  cx.notify();
  run([api = api] { return api.send_json_for<api::UpdateStatus>("POST", "/api/updates/check", json::Value::object()); },
      [](AppSettingsPage& me, api::Result<api::UpdateStatus> r, gui::Context<AppSettingsPage>&) {
        me.checking_updates = false;
        // A failed check is silent: the status shown before stays.
        if (r) me.updates = std::move(*r);
      },
      cx);
}

// Asks the hub to install `version`, then polls until that version runs, the install fails or the
// rounds run out. Each call takes a new number, and a coroutine whose number is no longer current
// stops at its next check. If run 3 is polling when a retry starts run 4, run 3 finds 4 != 3 after
// its timer and ends. That stops only the watching; a request already sent to the hub isn't
// withdrawn.
void AppSettingsPage::install_update(std::string version, gui::Context<AppSettingsPage>& cx) {
  const std::uint64_t run_id = ++install_run;
  cx.spawn([api = api, version = std::move(version), run_id](gui::WeakEntity<AppSettingsPage> self,
                                                              gui::AsyncApp acx) -> gui::Task<void> {
      // Applies `f` to the page while this install is still the page's; false once it is not.
      auto on_page = [&](auto&& f) {
        // The update yields no value when the page is gone, and false when a later install has
        // taken over. Both come out as false, so callers need a single test to stop.
        std::optional<bool> live = self.update(acx, [&](AppSettingsPage& me, gui::Context<AppSettingsPage>& c) {
          if (me.install_run != run_id) return false;
          f(me, c);
          c.notify();
          return true;
        });
        return live.value_or(false);
      };
      // The request runs in the background so the window stays responsive. `version` is copied,
      // not moved, because the loop below still compares against it.
      auto post = acx.background_spawn([api, version] { return api.post_updates_install(version); });
      api::Result<api::UpdateStatus> answer = co_await std::move(post);
      if (!answer) {
        // The error is shown only if this is still the page's install; a superseded one ends
        // silently.
        on_page([&](AppSettingsPage& me, gui::Context<AppSettingsPage>& c) { me.notify_failure(answer.error().message, c.app()); });
        co_return;
      }
      if (!on_page([&](AppSettingsPage& me, gui::Context<AppSettingsPage>&) { me.updates = *answer; })) co_return;
      // Whether the page is there and this is still its install, without touching it.
      auto still_mine = [&] {
        // Unlike on_page this doesn't notify, so a tick that brings no new status causes no
        // redraw.
        std::optional<bool> mine = self.update(acx, [&](AppSettingsPage& me, gui::Context<AppSettingsPage>&) { return me.install_run == run_id; });
        return mine.value_or(false);
      };
      for (int i = 0; i < kInstallPolls; ++i) {
        co_await acx.timer(kPollEvery);
        // Tested after the wait and before the request, so an abandoned install sends no further
        // polls.
        if (!still_mine()) co_return;
        auto fetch = acx.background_spawn([api] { return api.get_updates(); });
        api::Result<api::UpdateStatus> status = co_await std::move(fetch);
        if (!status) continue;  // the hub may be restarting into the new version: ask again
        // Worked out before the status is moved into the page below. Installing "1.5.0", a poll
        // with current "1.4.0" goes on, even if the new version is already installed and awaits a
        // restart; only current "1.5.0" or a failure ends it.
        const bool done = status->current == version || updates::install_failed(*status);
        // The run is checked once more because another install may have started during the fetch,
        // and its status must not be overwritten.
        if (!on_page([&](AppSettingsPage& me, gui::Context<AppSettingsPage>&) { me.updates = std::move(*status); })) co_return;
        // Stops only after the final status is stored, so the page shows the outcome.
        if (done) co_return;
      }
    }).detach();
}

}  // namespace app_settings
