/*
 * Runs the palette's overlay: it ranks a fixed set of entries against the typed query, draws the
 * rows and reports the outcome as an event. Edits in the input and changes of scope both go
 * through rerank, which rebuilds the rows and resets the cursor; keys and the mouse then move the
 * cursor or call choose. Rows refer to entries by index, so the entry list stays unchanged for the
 * palette's life. A normal palette leaves its query and scope in a process-wide record on release,
 * and the next one picks them up if it opens soon enough.
 */
#include "views/chat/last_action_views.h"
#include "views/ui/zoomed_input.h"
#include "views/palette/palette.h"

#include <chrono>
#include <mutex>

#include "state/shell_prefs.h"
#include "theme/palette.h"
#include "state/agent_status.h"
#include "views/menu/draw.h"
#include "views/ui/rows.h"
#include "views/ui/status.h"

namespace palette {

using gui::px;
using gui::rems;
using menu_draw::zpx;

namespace {

// The query of the last normal palette, offered again to one opened soon after.
struct LastQuery {
  // Guards the fields below. It is not recursive, and last_query does not take it, so callers lock
  // it around their own access.
  std::mutex mutex;
  std::optional<std::string> query;
  bool all_workspaces = false;
  gui::Instant stored{};
};
LastQuery& last_query() {
  static LastQuery q;
  return q;
}
constexpr auto kRestoreWithin = std::chrono::seconds(20);

// Renames sections for display in a new-tab palette. The ranking's own titles stay in the rows,
// and render_row compares those to find where a section starts.
std::string_view shown_section(std::string_view title, bool new_tab) {
  if (new_tab && title == "Actions") return "Pages";
  if (new_tab && title == "New conversation in…") return "Spaces";
  return title;
}

gui::Hsla status_color(api::IssueStatus s, const theme::ThemePalette& p) {
  switch (s) {
    case api::IssueStatus::Backlog: return p.status_backlog_glyph;
    case api::IssueStatus::Todo: return p.status_todo_glyph;
    case api::IssueStatus::InProgress: return p.in_progress;
    case api::IssueStatus::InReview: return p.in_review;
    case api::IssueStatus::Done: return p.issue_done;
    case api::IssueStatus::Canceled: return p.canceled;
  }
  // Reached just by a value outside the enumerators, as each of the cases above returns.
  return p.fg_subtle;
}

std::string_view status_icon(api::IssueStatus s) {
  switch (s) {
    case api::IssueStatus::Backlog: return "issue-backlog";
    case api::IssueStatus::Todo: return "issue-todo";
    case api::IssueStatus::InProgress: return "issue-in-progress";
    case api::IssueStatus::InReview: return "issue-in-review";
    case api::IssueStatus::Done: return "issue-done";
    case api::IssueStatus::Canceled: return "issue-canceled";
  }
  return "issue-backlog";
}

// The agent marker: a queue mark while waiting, else the activity (a done mark once finished), as
// the agent's other rows draw it.
gui::AnyElement agent_mark(const EntryMark& m, gui::Pixels size) {
  // A wait takes precedence over activity and done; 0 draws the Queued mark and 1 the mark of the
  // other waits.
  if (m.waiting) return ui::queue_status_dot(*m.waiting == api::WaitingKind::Queued ? 0 : 1, size.value);
  return ui::done_status_dot(static_cast<std::uint8_t>(m.activity), m.done, size.value);
}

}  // namespace

void Palette::reset_last_query() {
  std::lock_guard lock(last_query().mutex);
  // Clearing the query is enough to stop a restore, since make checks it before it looks at the
  // stored time.
  last_query().query.reset();
  last_query().all_workspaces = false;
}

Palette::Palette(std::vector<PaletteEntry> entries, gui::Entity<kit::TextEditor> input, std::int64_t now,
                 bool scope_locked, bool new_tab, bool studio)
    : entries_(std::move(entries)), input_(std::move(input)), now_(now), scope_locked_(scope_locked),
      new_tab_(new_tab), studio_(studio) {
  // items_ runs parallel to entries_, so the index that the ranking puts in a row is valid for
  // both. The prepared form is computed once here and reused by each rerank.
  items_.reserve(entries_.size());
  for (const auto& e : entries_) items_.push_back(e.item);
  ready_ = palette_ranking::ready_items(items_);
}

// Builds the entries and the input, looks for a recent query, creates the entity and then ranks
// for the first time, so the rows are filled before the palette is returned. Focus goes to the
// input; keys still reach key_down because the panel captures them on their way down.
gui::Entity<Palette> Palette::make(PaletteData data, bool new_tab, gui::Window& w, gui::App& cx) {
  bool studio = state::app_mode::current() == state::AppMode::Studio;
  auto entries = build_entries(data, new_tab, studio);
  auto options = kit::EditorOptions::input(gui::SharedString(std::string(new_tab ? kNewTabPlaceholder : kNormalPlaceholder)));
  options.frameless = true;
  auto input = ui::zoomed_input(cx, std::move(options), {.font_size = 15});

  std::optional<std::string> restored;
  bool restored_all = false;
  if (!new_tab) {
    // Held just for this block. The release handler below takes the same mutex, so the lock must
    // not extend over code that could release a palette.
    std::lock_guard lock(last_query().mutex);
    auto& q = last_query();
    // The age must be below 20 seconds: a query stored 19 s ago comes back, one stored exactly 20
    // s ago does not. An empty stored query still passes and restores the scope with it.
    if (q.query && cx.now() - q.stored < kRestoreWithin) {
      restored = q.query;
      restored_all = q.all_workspaces;
    }
  }

  auto palette = cx.new_entity<Palette>([&](gui::Context<Palette>& c) {
    Palette p(std::move(entries), input, data.now, data.scope_locked, new_tab, studio);
    p.focus_ = c.focus_handle();
    // With a locked scope the flag starts as true and set_all_workspaces refuses to change it.
    p.all_workspaces_ = data.scope_locked || restored_all;
    // Other editor events are ignored, so moving the caret or selecting text does not rerank and
    // throw the cursor back to the first row.
    p.input_sub_ = c.subscribe(input, [](Palette& me, gui::Entity<kit::TextEditor> field, const kit::EditorEvent& e,
                                          gui::Context<Palette>& c) {
      if (e.kind != kit::EditorEvent::Kind::Change) return;
      me.query_ = field.read(c.app()).text();
      me.rerank(c);
    });
    // A new-tab palette neither reads nor writes the record, so opening one leaves the normal
    // palette's query in place.
    if (!new_tab) {
      p.release_sub_ = c.on_release([](Palette& me, gui::App& app) {
        std::lock_guard lock(last_query().mutex);
        auto& q = last_query();
        q.query = me.query_;
        q.all_workspaces = me.all_workspaces_;
        q.stored = app.now();
      });
    }
    return p;
  });
  // A separate step, because ranking and filling the input work on the created entity. The query
  // is set directly, so the first ranking does not depend on a change event from the input.
  palette.update(cx, [&](Palette& p, gui::Context<Palette>& c) {
    if (restored) {
      p.query_ = *restored;
      // Selected, so that typing replaces it and an arrow key keeps it.
      input.update(c.app(), [&](kit::TextEditor& t, gui::Context<kit::TextEditor>& tc) {
        t.set_text(*restored, tc);
        t.select(0, restored->size(), tc);
      });
    }
    p.rerank(c);
  });
  w.focus(input.read(cx).focus_handle());
  return palette;
}

// The old cursor and scroll offset refer to the previous rows, so both return to the top with the
// new ones. This also keeps the cursor in range when the list gets shorter.
void Palette::rerank(gui::Context<Palette>& cx) {
  rows_ = palette_ranking::rank(items_, ready_, query_, all_workspaces_, now_, studio_);
  cursor_ = 0;
  scroll_.set_offset({});
  cx.notify();
}

void Palette::set_all_workspaces(bool all, gui::Context<Palette>& cx) {
  if (scope_locked_) return;
  all_workspaces_ = all;
  rerank(cx);
}

void Palette::choose(std::size_t row, gui::Context<Palette>& cx) {
  // Also covers Enter on an empty result, where the cursor is 0 and there are no rows.
  if (row >= rows_.size()) return;
  const PaletteEntry& e = entries_[rows_[row].index];
  // The use is noted before the background write starts, so that the write can include it. The
  // time is the one the palette was opened with, not the moment of the choice.
  note_use(e.item.id, now_);
  cx.background_spawn([] { write_usage(); }).detach();
  // Choosing just reports the target; carrying it out and closing the palette are left to the
  // receiver.
  cx.emit(PaletteEvent{PaletteEvent::Kind::Chosen, e.target});
}

// Runs in the capture phase, ahead of the input. A key handled here is stopped so that the input
// does not act on it too; a key that returns early or matches no branch goes on to the input as
// normal typing.
void Palette::key_down(const gui::KeyDownEvent& e, gui::Window& w, gui::Context<Palette>& cx) {
  const std::string& key = e.keystroke.key;
  const std::size_t n = rows_.size();
  if (key == "up" || key == "down") {
    if (n == 0) return;
    // Wraps at both ends. With 5 rows, up from 0 gives (0 + 5 - 1) % 5 = 4 and down from 4 gives
    // 0. Adding n before subtracting keeps the unsigned value from going below zero, and the check
    // above keeps n from being 0.
    cursor_ = key == "up" ? (cursor_ + n - 1) % n : (cursor_ + 1) % n;
    scroll_.scroll_to_child(cursor_);
    cx.notify();
    w.stop_propagation();
  } else if (key == "enter") {
    w.stop_propagation();
    choose(cursor_, cx);
  } else if (key == "escape") {
    w.stop_propagation();
    cx.emit(PaletteEvent{PaletteEvent::Kind::Dismissed, std::nullopt});
  } else if (key == "tab") {
    if (scope_locked_) return;
    w.stop_propagation();
    set_all_workspaces(!all_workspaces_, cx);
  } else if (key == "backspace") {
    // Backspace narrows the scope just when there is no text left to delete and the wide scope is
    // on; otherwise it edits the query as usual.
    if (!query_.empty() || !all_workspaces_ || scope_locked_) return;
    w.stop_propagation();
    set_all_workspaces(false, cx);
  }
}

// Draws row n, preceded by its section header where a section begins. The handlers keep the row
// number and a weak handle, not the entry, so they act on the row at that position when they fire;
// choose checks the number against the current rows.
gui::AnyElement Palette::render_row(std::size_t n, gui::Context<Palette>& cx) {
  const auto& p = theme::palette();
  const PaletteEntry& e = entries_[rows_[n].index];
  const bool at_cursor = n == cursor_;
  auto self = cx.weak_entity();

  auto row = gui::div();
  row.id(gui::SharedString("command-" + std::to_string(n))).flex().flex_none().items_center().h(zpx(36))
      .rounded(zpx(6)).px_(zpx(10)).gap(rems(0.75f)).text_size(zpx(13)).cursor_pointer()
      .text_color(at_cursor ? p.fg : p.fg_muted);
  if (at_cursor) row.bg(p.hover);
  row.on_mouse_move([self, n](const gui::MouseMoveEvent&, gui::Window&, gui::App& app) {
    self.update(app, [&](Palette& me, gui::Context<Palette>& c) {
      // The pointer sends many moves over one row, and this return keeps them from asking for a
      // redraw each time.
      if (me.cursor_ == n) return;
      me.cursor_ = n;
      c.notify();
    });
  });
  row.on_click([self, n](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    self.update(app, [&](Palette& me, gui::Context<Palette>& c) { me.choose(n, c); });
  });

  const gui::Pixels mark_size = zpx(14);
  switch (e.mark.kind) {
    case EntryMark::Kind::Icon: row.child(menu_draw::icon(e.mark.icon, p.fg_subtle, mark_size)); break;
    case EntryMark::Kind::Issue:
      row.child(menu_draw::icon(status_icon(e.mark.status), status_color(e.mark.status, p), mark_size));
      break;
    case EntryMark::Kind::Agent: {
      auto mark = gui::div();
      mark.flex().flex_none().items_center().justify_center().size(mark_size).child(agent_mark(e.mark, mark_size));
      // Hovering the mark of a conversation tells its agent's state, as its other glyphs do.
      if (const auto* open = std::get_if<target::OpenConversation>(&e.target))
        row.child(entity_icon::glyph(std::move(mark), gui::SharedString("palette-glyph-" + open->conversation.id),
                                     agent_status::for_row(open->conversation, std::nullopt)));
      else
        row.child(std::move(mark));
      break;
    }
  }
  row.child(gui::div().flex_1().min_w_0().truncate().flex_col().child(gui::SharedString(e.item.title)));
  if (e.item.bucket == 3)
    row.child(gui::div().flex_none().px_(rems(0.25f)).rounded(zpx(4)).border_1().border_color(p.menu_line)
                  .text_size(zpx(12)).text_color(p.fg_faint).child("Stopped"));
  if (e.last_action)
    row.child(gui::div().flex_none().max_w(gui::relative(0.3f)).min_w_0().flex()
                  .child(last_action::summary_line(*e.last_action, p.fg_subtle, zpx(12).value)));
  if (e.hint)
    row.child(gui::div().flex_none().max_w(gui::relative(0.5f)).truncate().flex_col().text_size(zpx(12)).text_color(p.fg_faint)
                  .child(gui::SharedString(*e.hint)));

  // A row and the header above it form one child of the results, so that the cursor's row index
  // is its child index when scrolling it into view.
  auto cell = gui::div();
  cell.flex().flex_col().flex_none();
  std::string_view section = rows_[n].section;
  // The header appears where the section differs from the row before. Rows of sections A, A, B get
  // headers at 0 and 2; a row with an empty section gets none.
  if (!section.empty() && (n == 0 || rows_[n - 1].section != section))
    cell.child(gui::div().pt(rems(0.5f)).pb(rems(0.25f)).px_(zpx(10)).text_size(zpx(12))
                   .font_weight(gui::FontWeight::Medium).text_color(p.fg_faint)
                   .child(gui::SharedString(std::string(shown_section(section, new_tab_)))));
  cell.child(std::move(row));
  return cell;
}

gui::AnyElement Palette::render(gui::Window& w, gui::Context<Palette>& cx) {
  const auto& p = theme::palette();
  auto self = cx.weak_entity();
  const gui::Pixels height = w.viewport_size().height;

  auto input_row = gui::div();
  input_row.flex().flex_none().items_center().h(zpx(52)).px_(rems(0.5f)).gap(rems(0.5f)).border_b(px(1))
      .border_color(p.menu_line).child(gui::div().flex_1().min_w_0().child(gui::AnyView(input_)));
  // With a locked scope the toggle is left out, matching the Tab key and set_all_workspaces, which
  // do nothing then.
  if (!scope_locked_)
    input_row.child(gui::div().id("palette-scope").flex_none().rounded(px(9999)).border_1().border_color(p.menu_line)
                        .px_(rems(0.5f)).text_size(zpx(12)).text_color(p.fg_subtle).cursor_pointer()
                        .child(all_workspaces_ ? "All workspaces" : "This workspace")
                        .on_click([self](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                          self.update(app, [](Palette& me, gui::Context<Palette>& c) {
                            me.set_all_workspaces(!me.all_workspaces_, c);
                          });
                        }));

  auto results = gui::div();
  // The zero minimum height lets the list shrink within the panel's height limit, so the rows
  // scroll instead of being cut off at the panel's edge.
  results.id("palette-results").flex().flex_col().flex_1().min_h(px(0)).p(zpx(6)).overflow_y_scroll()
      .track_scroll(scroll_);
  if (rows_.empty()) {
    results.child(gui::div().id("palette-empty").py(rems(1.5f)).px_(rems(0.75f)).text_color(p.fg_subtle).child("No results"));
  } else {
    for (std::size_t n = 0; n < rows_.size(); ++n) results.child(render_row(n, cx));
  }

  // The hint wraps between its prefixes, never inside one: in a narrow or zoomed window the whole
  // line stays readable instead of running out of the panel.
  auto hint = gui::div();
  hint.id("palette-hint").flex().flex_row().flex_wrap().flex_none().gap_x(zpx(12)).py(rems(0.25f)).px_(rems(1.0f))
      .border_b(px(1)).border_color(p.menu_line).text_size(zpx(12)).text_color(p.fg_faint);
  std::string_view rest = kHintLine;
  for (int n = 0; !rest.empty(); ++n) {
    // Prefixes are separated by three spaces. For "a   b" the first cut is 1, which yields "a" and
    // leaves "b"; the next search finds nothing, so the whole rest is added and an empty rest ends
    // the loop. The 3 added below is the separator's length and must change with it.
    const std::size_t cut = rest.find("   ");
    hint.child(gui::div().id(gui::SharedString("palette-hint-" + std::to_string(n))).flex_none().whitespace_nowrap()
                   .child(gui::SharedString(std::string(rest.substr(0, cut)))));
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 3);
  }

  // A press the palette does not act on stays with it: nothing below sees it, and the input keeps
  // the focus (so its keys, Escape among them, still reach the palette).
  const auto keep_press = [](const gui::MouseDownEvent&, gui::Window& w, gui::App&) { w.stop_propagation(); };
  auto panel = gui::div();
  // The height limit and the backdrop's top padding both follow the window: at 1000 px the panel
  // starts at 140 and is at most 600 tall, which leaves 260 below it.
  panel.id("palette").track_focus(focus_).flex().flex_col().w_full().max_w(zpx(640)).max_h(height * 0.6f)
      .rounded(zpx(12)).border_1().border_color(p.menu_line).bg(p.menu).overflow_hidden().text_color(p.fg)
      .capture_key_down([self](const gui::KeyDownEvent& e, gui::Window& w, gui::App& app) {
        self.update(app, [&](Palette& me, gui::Context<Palette>& c) { me.key_down(e, w, c); });
      })
      .on_mouse_down(gui::MouseButton::Left, keep_press)
      .on_mouse_down(gui::MouseButton::Right, keep_press)
      .on_mouse_down(gui::MouseButton::Middle, keep_press)
      .child(std::move(input_row))
      .child(std::move(hint))
      .child(std::move(results));

  // The backdrop covers the window. A left press on it dismisses the palette, while the other two
  // buttons are just swallowed; presses inside the panel are stopped there and do not get this
  // far.
  return gui::div()
      .id("palette-backdrop").absolute().inset(px(0)).occlude().flex().flex_col().items_center()
      .pt(height * 0.14f).px_(rems(1.0f)).bg(gui::Hsla{0, 0, 0, 0.3f})
      .on_mouse_down(gui::MouseButton::Left, [self](const gui::MouseDownEvent&, gui::Window& w, gui::App& app) {
        w.stop_propagation();
        self.update(app, [](Palette&, gui::Context<Palette>& c) {
          c.emit(PaletteEvent{PaletteEvent::Kind::Dismissed, std::nullopt});
        });
      })
      .on_mouse_down(gui::MouseButton::Right, keep_press)
      .on_mouse_down(gui::MouseButton::Middle, keep_press)
      .child(std::move(panel));
}

}  // namespace palette
