// The issue page's element tree: header with crumbs and actions, the phase's content, the column
// of title, description and the timeline with the comment box.
#include <chrono>
#include <cmath>

#include "gui/window.h"
#include "state/agent_status.h"
#include "state/relative_time.h"
#include "state/shell_prefs.h"
#include "views/markdown/markdown.h"
#include "views/issue_page/page.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/extras.h"
#include "views/ui/page_header.h"
#include "views/ui/tooltips.h"

namespace {

using gui::px;
using Self = IssuePage::Self;

// Picks the mark by the actor string: "system" gets the brand picture, "owner" the letter Y, and
// every other value falls through to the bot icon. The radius is half the side, 9 of 18 at 100 %,
// which makes the box a circle, so the two numbers have to change together.
gui::AnyElement actor_mark(std::string_view actor) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  auto box = gui::div().flex_none().size(px(18 * z)).rounded(px(9 * z)).bg(p.control_active).flex().items_center().justify_center();
  if (actor == "system") box.child(ui::tool_logo_picture("brand/mark.svg", 12 * z));
  else if (actor == "owner") box.child(gui::div().text_size(px(10 * z)).font_weight(gui::FontWeight::Medium).text_color(p.fg_muted).child("Y"));
  else box.child(ui::icon("bot", p.fg_muted, 11 * z));
  return gui::AnyElement(std::move(box));
}

// Builds the timeline line of one event. The age is counted from the `now` passed in rather than
// from a clock read here, so that all rows of a frame are measured against the same moment.
// `studio` only affects the wording that issues::activity_text chooses.
gui::AnyElement activity_row(const api::IssueActivity& a, std::int64_t now, bool studio) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  std::string tail = issues::activity_text(a.type, a.from, a.to, studio) + " \u00B7 " + relative_time::short_age(a.at, now);
  return gui::AnyElement(
      gui::div().id(gui::SharedString("issue-activity-" + a.id)).flex().items_center().gap(gui::rems(0.5f)).pl(gui::rems(0.25f))
          .text_size(px(12 * z)).text_color(p.fg_subtle)
          .child(actor_mark(a.actor))
          .child(gui::div().flex().flex_wrap().gap(gui::rems(0.25f))
                     .child(gui::div().font_weight(gui::FontWeight::Medium).text_color(p.fg_muted).child(issue_page::actor_name(a.actor)))
                     .child(gui::div().child(std::move(tail)))));
}

// Builds the bordered card of one comment: the author and age on top, the text rendered as
// markdown below. A link clicked in the text comes back to the page's open_link through the weak
// handle.
gui::AnyElement comment_card(const api::IssueComment& c, std::int64_t now, gui::Window& w, gui::App& app, const Self& self) {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  auto header = gui::div().flex().items_center().gap(gui::rems(0.25f)).mb(px(6 * z)).text_size(px(12 * z)).text_color(p.fg_subtle)
                    .child(gui::div().mr(gui::rems(0.25f)).child(actor_mark(c.author)))
                    .child(gui::div().flex_none().whitespace_nowrap().font_weight(gui::FontWeight::Medium).text_color(p.fg_muted)
                               .child(issue_page::actor_name(c.author)))
                    .child(gui::div().flex_none().whitespace_nowrap().child("\u00B7 " + relative_time::short_age(c.created_at, now)));
  // The id handed to the markdown view carries the text's length in bytes besides the comment's
  // id: comment 7 with 120 bytes becomes issue-comment-7-120. An edit that changes the length
  // therefore also changes the id, and the new text is not taken for the old one.
  std::string body_id = "issue-comment-" + c.id + "-" + std::to_string(c.content.size());
  auto body = forge_text::render_markdown(w, app, body_id, c.content, false,
                                          [self](const std::string& target, gui::Window&, gui::App& a) {
                                            // `self` is captured by value because the click comes
                                            // after comment_card has returned. The inner lambda
                                            // may hold references, since update runs it before the
                                            // outer one ends.
                                            self.update(a, [&](IssuePage& pg, gui::Context<IssuePage>& pc) { pg.open_link(target, pc); });
                                          });
  return gui::AnyElement(gui::div().id(gui::SharedString("issue-comment-card-" + c.id)).flex().flex_col().border_1().border_color(p.line).bg(p.panel)
                             .rounded(px(8 * z)).py(gui::rems(0.75f)).px_(px(14 * z))
                             .child(std::move(header)).child(std::move(body)));
}

// Under this width (at 100 %) the column's side padding gives way.
constexpr float narrow_page_width = 240;

// Stops at the first link that holds the Conversation alternative; an issue without links gives
// false. render asks this before it offers the move to In progress.
bool has_conversation_link(const api::IssueEntry& e) {
  for (const auto& l : e.links)
    if (std::holds_alternative<api::IssueLink::Conversation>(l)) return true;
  return false;
}

}  // namespace

// Draws activity and comments as one sequence, in the order issue_page::timeline gives them.
// Without an issue the empty container is returned, so the caller gets an element in either case.
gui::AnyElement IssuePage::timeline_view(gui::Window& w, gui::Context<IssuePage>& cx) const {
  const float z = ui::zoom();
  auto column = gui::div().id("issue-timeline").flex().flex_col().gap(px(10 * z));
  if (!issue) return gui::AnyElement(std::move(column));
  // Read once for all rows. A clock value below zero is raised to 0, so the ages are never counted
  // from a negative time.
  const std::int64_t now = std::max<std::int64_t>(0, agent_status::wall_clock_ms());
  const bool studio = state::app_mode::current() == api::AppMode::Studio;
  Self self = cx.weak_entity();
  // Each item points into one of two lists: `comment` tells which one and `index` the place in it.
  // With index 2 it means issue->comments[2] if `comment` is set and issue->activity[2] if not.
  // The index holds only for the two vectors passed in here, so neither may be filtered or sorted
  // separately before the loop reads them.
  for (const auto& item : issue_page::timeline(issue->activity, issue->comments)) {
    if (item.comment) column.child(comment_card(issue->comments[item.index], now, w, cx.app(), self));
    else column.child(activity_row(issue->activity[item.index], now, studio));
  }
  return gui::AnyElement(std::move(column));
}

// The header with its plus button is drawn even when there are no sub-issues, so that the first
// one can be added; the count and the panel of rows need at least one.
gui::AnyElement IssuePage::sub_issues_view(gui::Context<IssuePage>& cx) const {
  const auto& p = ui::pal();
  const float z = ui::zoom();
  auto section = gui::div().id("issue-sub-issues").flex().flex_col().mt(gui::rems(2.5f));
  if (!issue) return gui::AnyElement(std::move(section));
  // Before `::` C++ looks only for namespaces and types, so `issues::` is the namespace although
  // the page has a member `issues`, which is the first argument. The result is a list of pointers,
  // to be used only while this frame is built.
  const auto subs = issues::sub_issues(issues, issue->issue);
  std::size_t finished = 0;
  // Counts the sub-issues that issues::is_finished accepts. With three sub-issues of which two are
  // finished, the header reads 2/3. The same test dims the title of a finished row below.
  for (const auto* s : subs) finished += issues::is_finished(s->status) ? 1 : 0;
  Self self = cx.weak_entity();

  auto header = gui::div().h(px(32 * z)).flex().items_center().gap(gui::rems(0.5f))
                    .child(gui::div().text_size(px(13 * z)).font_weight(gui::FontWeight::Medium).text_color(p.fg_muted).child("Sub-issues"));
  if (!subs.empty())
    header.child(gui::div().id("sub-issue-count").text_size(px(12 * z)).text_color(p.fg_faint)
                     .child(std::to_string(finished) + "/" + std::to_string(subs.size())));
  // The ids as drawn: the request carries the issue of the moment the button was drawn.
  auto add = ui::icon_button("sub-issue-add", "plus", 24 * z).tooltip(ui::text_tooltip("Add sub-issue", ""));
  add.on_click([self, workspace = issue->issue.workspace_id, parent = issue->issue.id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    self.update(app, [&](IssuePage&, gui::Context<IssuePage>& c) {
      c.emit(app::PageRequest(app::page_request::CreateIssue{workspace, parent, std::nullopt}));
    });
  });
  header.child(gui::div().ml(gui::Length()).child(std::move(add)));
  section.child(std::move(header));
  if (subs.empty()) return gui::AnyElement(std::move(section));

  std::vector<gui::AnyElement> rows;
  for (const auto* s : subs) {
    const std::string row_id = "sub-issue-" + s->id;
    auto row = ui::card(gui::SharedString(row_id)).w_full().h(px(36 * z)).flex().items_center().gap(px(10 * z)).text_size(px(13 * z))
                   .child(ui::issue_state_icon(s->status, 14 * z))
                   .child(gui::div().w(px(56 * z)).flex_none().text_size(px(12 * z)).text_color(p.fg_subtle).child(s->identifier))
                   .child(gui::div().flex_1().min_w(px(0)).whitespace_nowrap().overflow_x_hidden().text_ellipsis()
                              .text_color(issues::is_finished(s->status) ? p.fg_subtle : p.fg).child(s->title));
    // Takes a copy of the id and not the pointer `s`: the list of issues may have been replaced by
    // the time the row is clicked.
    row.on_click([self, id = s->id](const gui::ClickEvent&, gui::Window&, gui::App& app) {
      self.update(app, [&](IssuePage&, gui::Context<IssuePage>& c) {
        c.emit(app::PageRequest(app::page_request::Open{state::page::Issue{id}}));
      });
    });
    // The row is moved into the context menu's wrapper, so its click handler has to be set before
    // this point. The id is the row's own, which is unique per sub-issue.
    rows.push_back(menu::with_context_menu(cx.app(), gui::SharedString(row_id), std::move(row),
                                           state::SavedPage(state::saved::Issue{s->id}), gui::SharedString(s->identifier)));
  }
  section.child(ui::divided_panel(std::move(rows)).mt(gui::rems(0.25f)));
  return gui::AnyElement(std::move(section));
}

// Builds the whole page for one frame from the page's current fields. The handlers made here run
// after it has returned, so they hold the weak page handle and copies of values, and none of them
// keeps the `loaded` pointer. Keep to that when adding one, as `issue` can be replaced between the
// frame and the click.
gui::AnyElement IssuePage::render(gui::Window& w, gui::Context<IssuePage>& cx) {
  // A reload asked for elsewhere, such as by the Retry button below, is started here. The flag is
  // cleared first, so one request starts one load; if it stayed set, every redraw would start
  // another.
  if (reload_requested) {
    reload_requested = false;
    load(cx);
  }
  const auto& p = ui::pal();
  const float z = ui::zoom();
  const bool studio = state::app_mode::current() == api::AppMode::Studio;
  Self self = cx.weak_entity();

  // Header: the crumbs, and the actions once an issue is loaded.
  const api::IssueEntry* loaded = issue ? &issue->issue : nullptr;
  std::vector<ui::Crumb> crumbs;
  // A plain click goes through the application like every other page change; Ctrl-click, the
  // middle button and the right-click menu open the target in a new tab.
  auto open_crumb = [self](state::PageLocation to) {
    // The returned closure owns its copy of the target, because the `to` of the outer lambda is
    // gone once the crumb has been made.
    return [self, to](gui::Window&, gui::App& app) {
      self.update(app, [&](IssuePage&, gui::Context<IssuePage>& c) { c.emit(app::PageRequest(app::page_request::Open{to})); });
    };
  };
  // Until the issue has arrived the page knows only the id it was opened with, so the crumb's
  // target falls back to that.
  const std::string shown_id = loaded ? loaded->id : id;
  crumbs.push_back(ui::Crumb::with_action(gui::SharedString(std::string(studio ? "Requests" : "Issues")),
                                          open_crumb(state::page::Issues{"active"}), state::SavedPage(state::saved::Issues{"active"})));
  crumbs.push_back(ui::Crumb::with_action(gui::SharedString(issue_page::crumb_label(loaded, id, issues)),
                                          open_crumb(state::page::Issue{shown_id}), state::SavedPage(state::saved::Issue{shown_id})));
  // Stays empty until an issue is loaded. The header itself is drawn in every load state, so the
  // crumbs also work while loading and after a failure.
  gui::AnyElement actions;
  if (loaded) {
    auto row = gui::div().flex().items_center().gap(gui::rems(0.5f));
    // Only a save that is running or has failed is reported; in any other state the row starts
    // with the buttons.
    if (save_state.kind == SaveState::Kind::Saving)
      row.child(gui::div().id("issue-save-state").text_size(px(12 * z)).text_color(p.fg_faint).child("Saving\u2026"));
    else if (save_state.kind == SaveState::Kind::Failed)
      row.child(gui::div().id("issue-save-state").text_size(px(12 * z)).text_color(p.danger).child("Not saved: " + save_state.error));
    const bool early = loaded->status == api::IssueStatus::Backlog || loaded->status == api::IssueStatus::Todo;
    if (early && has_conversation_link(*loaded)) {
      auto move = ui::button("issue-move-in-progress", std::nullopt, "Move to In progress", ui::ButtonStyle::Ghost);
      move.on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        self.update(app, [](IssuePage& pg, gui::Context<IssuePage>& c) { pg.set_status(api::IssueStatus::InProgress, c); });
      });
      row.child(std::move(move));
    }
    if (!studio) {
      auto start = ui::button("issue-start-agent", "terminal", "Start agent", ui::ButtonStyle::Filled);
      start.on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        self.update(app, [](IssuePage& pg, gui::Context<IssuePage>& c) {
          // The issue is looked up again at the click and not taken from the frame: the request
          // then carries the entry as it is now, and nothing is sent if the page no longer holds
          // one.
          if (pg.issue) c.emit(app::PageRequest(app::page_request::StartAgent{pg.issue->issue, std::nullopt}));
        });
      });
      row.child(std::move(start));
    }
    actions = gui::AnyElement(std::move(row));
  }

  auto root = gui::div().id("issue-page").flex().flex_col().size_full().min_h(px(0)).track_focus(focus_handle)
                  // Before the keymap: a row of the description takes Escape as an action of its
                  // own, which would leave the window's focus in the row and typing going on there.
                  .capture_key_down([self](const gui::KeyDownEvent& e, gui::Window& win, gui::App& app) {
                    if (e.keystroke.key != "escape") return;
                    self.update(app, [&](IssuePage& pg, gui::Context<IssuePage>& c) {
                      // While a menu is open Escape is left to it; without this check the same key
                      // press would also leave the description.
                      if (pg.open_menu) return;
                      bool left = pg.description.update(c, [](views::BlockEditor& d, gui::Context<views::BlockEditor>& dc) {
                        return d.leave_for_page(dc);
                      });
                      // The focus moves to the page only if the editor reports that it was left,
                      // and only if the page does not have it already. An Escape pressed elsewhere
                      // on the page so leaves the focus where it is.
                      if (left && !pg.focus_handle.is_focused(win)) win.focus(pg.focus_handle);
                    });
                  });
  root.child(ui::page_header(cx.app(), std::move(crumbs), {}, std::move(actions)));

  // Each load state adds its own body below the header. While loading, that is an empty box which
  // fills the remaining height.
  switch (load_state) {
    case LoadState::Loading:
      root.child(gui::div().flex_1());
      break;
    case LoadState::NotFound:
      root.child(gui::div().id("issue-not-found").p(gui::rems(2)).text_color(p.fg_subtle).child("This issue does not exist."));
      break;
    case LoadState::Failed: {
      auto retry = ui::button("load-failed-retry", std::nullopt, "Retry", ui::ButtonStyle::Outlined);
      // Retry does not load by itself. It sets the flag and asks for a redraw, and the start of
      // the next render calls load.
      retry.on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        self.update(app, [](IssuePage& pg, gui::Context<IssuePage>& c) {
          pg.reload_requested = true;
          c.notify();
        });
      });
      root.child(gui::div().id("issue-load-failed").flex().flex_col().items_start().p(gui::rems(2)).gap(gui::rems(0.75f))
                     .child(gui::div().text_color(p.fg_subtle).child(load_unreadable
                                   ? api::failure_text("Could not load this issue", api::Failure::unreadable_answer(""))
                                   : std::string("Could not load this issue: the server did not answer.")))
                     .child(std::move(retry)));
      break;
    }
    case LoadState::Loaded: {
      // The editors' tails are pixel sizes of their own: set at the zoom this frame is drawn at.
      description.update(cx, [z](views::BlockEditor& e, gui::Context<views::BlockEditor>&) { e.set_tail_height(24 * z); });
      comment_editor.update(cx, [z](views::BlockEditor& e, gui::Context<views::BlockEditor>&) { e.set_tail_height(12 * z); });
      // The editor fills its box, so the box takes the height of the editor's rows as last drawn;
      // once they are measured anew the page draws again with the new height.
      auto editor_box = [&](const char* box_id, const gui::Entity<views::BlockEditor>& editor) {
        const float assumed = 28 * z;
        // The probe must pass the same `assumed` value as this call, or the two heights could
        // differ without any change in the text.
        const float used = editor.read(cx).content_height(assumed);
        auto probe = gui::canvas([](gui::Bounds<gui::Pixels>, gui::Window&, gui::App&) {},
                                 [self, editor, used, assumed](gui::Bounds<gui::Pixels>, gui::Window&, gui::App& app) {
                                   // Differences under half a pixel are ignored, so that rounding
                                   // cannot keep the page redrawing. If the box was built for 56
                                   // px and the rows now measure 84, the page draws again with 84,
                                   // and the next probe finds no difference.
                                   if (std::abs(editor.read(app).content_height(assumed) - used) < 0.5f) return;
                                   // Put off until later because this callback runs while the
                                   // frame is being painted.
                                   app.defer([self](gui::App& a) {
                                     self.update(a, [](IssuePage&, gui::Context<IssuePage>& c) { c.notify(); });
                                   });
                                 })
                         .absolute().inset(px(0));
        // The box is never lower than two assumed rows. At 100 % that is 56 px: a content height
        // of 40 gives 56, one of 120 gives 120. It is positioned relatively so that the absolute
        // probe covers exactly this box.
        return gui::div().id(gui::SharedString(std::string(box_id))).relative_().w_full().h(px(std::max(used, 2 * assumed))).flex_none()
            .child(gui::AnyElement(editor)).child(std::move(probe));
      };
      auto comment = ui::button("issue-comment", std::nullopt, "Comment", ui::ButtonStyle::Filled);
      comment.on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
        self.update(app, [](IssuePage& pg, gui::Context<IssuePage>& c) { pg.post_comment(c); });
      });
      auto box = gui::div().id("issue-comment-box").flex().flex_col().mt(gui::rems(1)).rounded(px(8 * z)).border_1().border_color(p.panel_line).bg(p.panel)
                     .child(gui::div().pt(gui::rems(0.25f)).px_(gui::rems(0.25f)).child(editor_box("issue-comment-editor", comment_editor)))
                     .child(gui::div().flex().items_center().justify_end().gap(gui::rems(0.5f)).pr(gui::rems(0.5f))
                                .pb(gui::rems(0.5f)).pl(gui::rems(0.5f))
                                .child(gui::div().text_size(px(12 * z)).text_color(p.fg_faint).child("Ctrl+Enter"))
                                .child(std::move(comment)));
      auto activity = gui::div().id("issue-activity").flex().flex_col().mt(gui::rems(2.5f)).pt(gui::rems(1.5f)).border_t(px(1))
                          .border_color(p.line)
                          .child(gui::div().text_size(px(13 * z)).font_weight(gui::FontWeight::Medium).text_color(p.fg_muted).mb(gui::rems(0.75f))
                                     .child("Activity"))
                          .child(timeline_view(w, cx))
                          .child(std::move(box));
      // In a page a few words wide (a small window beside the context panel) the side padding
      // gives way, or the title's words would break a letter or two a line.
      const float drawn_width = scroll_width->size.width.value;
      // The limit grows with the zoom: at 100 % a width of 200 px is narrow and 240 is not, while
      // at 150 % everything under 360 is.
      const bool narrow = drawn_width > 0 && drawn_width < narrow_page_width * z;
      // Measures the frame around the column and not the column itself. The padding chosen from
      // the result does not change that frame's width, so the two layouts cannot keep switching
      // each other on and off.
      auto width_probe = gui::canvas([](gui::Bounds<gui::Pixels>, gui::Window&, gui::App&) {},
                                     [self, cell = scroll_width, narrow, z](gui::Bounds<gui::Pixels> b, gui::Window&, gui::App& app) {
                                       *cell = b;
                                       // The width is stored at every paint, but a redraw is asked
                                       // for only when it lies on the other side of the limit than
                                       // this frame assumed. A page 200 px wide is first drawn as
                                       // wide, found to be narrow here, and drawn once more with
                                       // the small padding.
                                       if ((b.size.width.value < narrow_page_width * z) == narrow) return;
                                       app.defer([self](gui::App& a) {
                                         self.update(a, [](IssuePage&, gui::Context<IssuePage>& c) { c.notify(); });
                                       });
                                     })
                             .absolute().inset(px(0));
      auto column = gui::div().id("issue-column").flex().flex_col().w_full().max_w(px(760 * z)).mx_auto().py(gui::rems(2.5f))
                        .px_(narrow ? gui::rems(0.5f) : gui::rems(2)).gap(gui::rems(0.75f))
                        .child(gui::div().id("issue-title").child(gui::AnyElement(title_input)))
                        .child(editor_box("issue-description", description))
                        .child(sub_issues_view(cx))
                        .child(std::move(activity));
      // A column: as a row it would stretch the page's column to the visible height, leaving nothing to scroll.
      root.child(gui::div().id("issue-scroll-frame").relative_().flex_1().min_w(px(0)).min_h(px(0)).flex().flex_col()
                     .child(std::move(width_probe))
                     .child(gui::div().id("issue-scroll").flex_1().min_w(px(0)).min_h(px(0)).overflow_y_scroll().flex().flex_col()
                                .child(std::move(column))));
      break;
    }
  }
  // A menu of the properties panel, over everything, where its row was drawn.
  if (open_menu)
    root.child(gui::deferred(gui::anchored().position(menu_at).snap_to_window().child(gui::AnyElement(gui::AnyView(*open_menu)))).priority(10));
  return gui::AnyElement(std::move(root));
}
