/*
 * Builds the element trees that settings pages are made of, and runs the reveal that tints one
 * searched setting and scrolls it into view. The reveal lives in one per-thread state:
 * `highlight_row` fills it, and the builders look their own title up in it while a page builds its
 * rows. The builder that matches is tinted and carries a probe tied to the state's bounds cell. On
 * a later render `current_highlight` takes that cell and scrolls to it in the next frame. A page
 * has to call `current_highlight` before it builds its rows, because the builders measure the fade
 * against the time stored there.
 */
#include "views/settings/rows.h"

#include <algorithm>

#include "gui/lists.h"
#include "gui/window.h"
#include "kit/focus_ring.h"
#include "state/onboarding/onboarding.h"
#include "views/ui/buttons.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/tooltips.h"

namespace settings {

using gui::px;
using gui::rems;

namespace {

// The one reveal in progress. `key` is compared with row and header titles, so it has to match the
// title exactly. `shown_at` stays empty until a builder with that title asks, which lets a page
// that is still loading start the hold and the fade when its row first appears.
struct HighlightState {
  std::string key;
  gui::Instant requested_at{};
  std::optional<gui::Instant> shown_at;
  // Shared with the probe and with the pending scroll callback, so the cell outlives this state if
  // the reveal ends before the callback runs.
  BoundsCell bounds;
  bool scrolled = false;
  bool claimed = false;
};

// Returned by reference so that callers can replace or reset the whole state. Being thread-local,
// a reveal started on one thread is not seen on another.
std::optional<HighlightState>& highlight_state() {
  thread_local std::optional<HighlightState> state;
  return state;
}

// The time of the page's render the rows are built in (set by `current_highlight`, which a page
// calls before it builds its rows, and by `highlight_row`).
gui::Instant& frame_now() {
  thread_local gui::Instant now{};
  return now;
}

// Time from `since` to `now`; none when the clock reads earlier.
gui::Duration since(gui::Instant since, gui::Instant now) { return now < since ? gui::Duration(0) : now - since; }

// The highlighted look of a row or header: a tint of the accent and the probe the scroll reads.
template <class D>
void tint(D& el, const Highlight& h) {
  // The relative position makes this element the one the absolutely placed probe is laid out
  // against. Without it the probe would fill some outer box and the scroll would aim at that
  // instead.
  el.relative_().rounded(ui::zpx(8)).bg(ui::with_alpha(ui::pal().accent, std::clamp(h.strength, 0.0f, 1.0f)));
}
// Placed absolutely over the whole parent, so it takes the parent's bounds without taking room
// among its children.
gui::AnyElement probe(const BoundsCell& cell) {
  return gui::AnyElement(ui::bounds_probe(cell).absolute().top(px(0)).left(px(0)).size_full());
}

// The box shared by rows, status rows and loading rows, so a placeholder has the same padding and
// minimum height as the row that replaces it.
gui::Div row_box(bool last) {
  // A row keeps its own height in a column shorter than its rows (a scrolled page).
  auto row = gui::div()
                 .flex_none()
                 .flex()
                 .flex_row()
                 .items_center()
                 .justify_between()
                 .gap(rems(1))
                 .py(rems(1))
                 .min_h(ui::zpx(66));
  // The divider belongs to the row above it, which is why a row has to be told that it is the
  // last.
  if (!last) row.border_b(px(1)).border_color(ui::with_alpha(ui::pal().line, 0.6f));
  return row;
}

}  // namespace

// ---- the reveal

void highlight_row(std::optional<std::string> key, gui::Instant now) {
  // Set here as well, so rows built before the next `current_highlight` do not compare the new
  // reveal with an older frame time.
  frame_now() = now;
  auto& state = highlight_state();
  if (!key) {
    state.reset();
    return;
  }
  // Each reveal gets a new cell. A scroll callback left over from the previous reveal still holds
  // the old one and cannot pick up this row's bounds by mistake.
  state = HighlightState{std::move(*key), now, std::nullopt, std::make_shared<gui::Bounds<gui::Pixels>>(), false, false};
}

// Asking is not free of effects: a match starts the reveal's clock and may claim it. Call it from
// the builder that draws the tint, not as a plain test.
std::optional<Highlight> row_highlight(const std::string& key, bool claim, gui::Instant now) {
  auto& state = highlight_state();
  if (!state || state->key != key) return std::nullopt;
  // Once a row has claimed the key, headers of the same title are refused. In `group` the body
  // arrives already built, so a row inside it has claimed before the header asks, even in the
  // first frame.
  if (!claim && state->claimed) return std::nullopt;
  // This cannot undo a claim: a caller passing false gets here only while `claimed` is still
  // false.
  state->claimed = claim;
  // The first match starts the clock; later frames keep that time, otherwise the fade would start
  // over with every render.
  if (!state->shown_at) state->shown_at = now;
  gui::Duration t = since(*state->shown_at, now);
  float f = 0;
  // Full strength during the hold, then a linear fade. At 1950 ms after the first showing, f =
  // (1950 - 1600) / 700 = 0.5, and the strength is 0.12 * 0.5 = 0.06.
  if (t > kHighlightHold)
    f = std::chrono::duration<float>(t - kHighlightHold).count() / std::chrono::duration<float>(kHighlightFade).count();
  // The tint is over, but the state stays; `take_scroll_target` drops it on a later render.
  if (f >= 1) return std::nullopt;
  return Highlight{state->bounds, kHighlightStrength * (1 - f)};
}

// Also the place where a reveal expires, so it has to keep being called while one is pending;
// `current_highlight` does so on each render.
BoundsCell take_scroll_target(gui::Instant now) {
  auto& state = highlight_state();
  if (!state) return nullptr;
  // Two separate limits. A reveal that was shown ends 1600 + 700 = 2300 ms after its first
  // showing; one whose row never turned up ends 4 s after the request, so it cannot light up a row
  // much later.
  if (state->shown_at ? since(*state->shown_at, now) > kHighlightHold + kHighlightFade
                      : since(state->requested_at, now) > kHighlightUnshown) {
    state.reset();
    return nullptr;
  }
  // Before the first showing no row has been built with the cell, so there is nothing to scroll to
  // yet. The state is kept and the next render asks again.
  if (!state->shown_at || state->scrolled) return nullptr;
  // Marked before the cell is handed out, so the page moves once and the user can scroll away
  // while the tint is still fading.
  state->scrolled = true;
  return state->bounds;
}

// In the first render after a request no row has matched yet, so nothing is scrolled. The rows
// built after this call set `shown_at`, the second render takes the cell, and the scroll runs in
// the frame after that.
void current_highlight(const gui::ScrollHandle& scroll, gui::Window& window, gui::App& cx) {
  frame_now() = cx.now();
  if (BoundsCell cell = take_scroll_target(cx.now())) {
    // The callback holds the handle and the cell by value and reads the bounds when it runs, so it
    // uses the latest ones written. The refresh is needed because the offset changes after the
    // page was built.
    window.on_next_frame([scroll, cell](gui::Window& w, gui::App&) {
      scroll_to_row(scroll, *cell);
      w.refresh();
    });
  }
  // Checked after `take_scroll_target`, which clears an expired reveal, so the requests for frames
  // stop by themselves. Without them the fade would stand still until something else caused a
  // render.
  if (highlight_state()) window.request_animation_frame();
}

void scroll_to_row(const gui::ScrollHandle& scroll, gui::Bounds<gui::Pixels> row) {
  // The cell starts with empty bounds; centring on those would throw the page to an unrelated
  // position.
  if (row.size.height.value <= 0) return;
  gui::Bounds<gui::Pixels> view = scroll.bounds();
  gui::Point<gui::Pixels> offset = scroll.offset();
  // A scroll offset counts down from the content's top (0 .. max); the row's bounds are where it
  // was drawn, already moved by the current offset.
  float y = offset.y.value + (row.origin.y.value - view.origin.y.value) - (view.size.height.value - row.size.height.value) / 2;
  // With a view at y 100 and 600 high, a row drawn at 900 and 60 high, and offset 0, y = 800 - 540
  // / 2 = 530; a maximum offset of 400 limits that to 400. The inner `max` keeps the upper limit
  // from falling below the lower one, which `std::clamp` does not allow.
  y = std::clamp(y, 0.0f, std::max(0.0f, scroll.max_offset().height.value));
  gui::ScrollHandle shared = scroll;  // a copy shares the handle's state
  shared.set_offset(gui::Point<gui::Pixels>{offset.x, px(y)});
}

// ---- builders

gui::AnyElement scope_note(Scope scope, const std::optional<std::string>& host_name) {
  std::string label, note;
  // There is no default case, so a new `Scope` value needs its own case here, or the pill is drawn
  // with an empty label and tooltip.
  switch (scope) {
    case Scope::Workspace:
      label = "This workspace";
      note = "Saved with this workspace, on its host";
      break;
    case Scope::Host:
      // The host name matters in this case alone; the other two scopes ignore it. The label is
      // also part of the element's id, so a host called "build" gives "scope-On build" and a
      // missing name gives "scope-This host".
      label = host_name ? "On " + *host_name : "This host";
      note = "Saved on the host: every device that reaches it sees the same";
      break;
    case Scope::Computer:
      label = "This computer";
      note = "Kept in this app on this computer: the web panel and other devices keep their own";
      break;
  }
  const auto& p = ui::pal();
  return gui::div()
      .id(gui::SharedString("scope-" + label))
      .h(ui::zpx(24))
      .px_(rems(0.5f))
      .flex_none()
      .flex()
      .flex_row()
      .items_center()
      .rounded(px(9999))
      .border_1()
      .border_color(p.line)
      .bg(p.panel)
      .text_size(ui::zpx(12))
      .text_color(p.fg_subtle)
      .tooltip(ui::text_tooltip(gui::SharedString(note), gui::SharedString("")))
      .child(gui::SharedString(label));
}

// `title` replaces the page's label and nothing else: the description and the scope still come
// from `page`. The scope note wraps below a long title.
gui::AnyElement page_header(const Page& page, const std::optional<std::string>& title,
                            const std::optional<std::string>& host_name) {
  const auto& p = ui::pal();
  return gui::div()
      .flex()
      .flex_col()
      .px_(rems(1))
      .gap(rems(0.5f))
      .child(gui::div()
                 .flex()
                 .flex_row()
                 .flex_wrap()
                 .items_center()
                 .gap(rems(0.75f))
                 .child(gui::div()
                            .text_size(ui::zpx(24))
                            .line_height(ui::zpx(32))
                            .font_weight(gui::FontWeight::Medium)
                            .text_color(p.fg)
                            .child(gui::SharedString(title.value_or(page.label))))
                 .child(scope_note(page.scope, host_name)))
      .child(gui::div()
                 .text_size(ui::zpx(13))
                 .line_height(ui::zpx(20))
                 .text_color(p.fg_subtle)
                 .child(gui::SharedString(page.description)));
}

// `note` sits beside the title and wraps under it when the line is too narrow. The header uses its
// title as a search key, as rows do, but gives way to a row of the same title.
gui::AnyElement group(const std::string& title, const std::string& description, bool first,
                      std::optional<gui::AnyElement> note, gui::AnyElement body) {
  const auto& p = ui::pal();
  auto line = gui::div().flex().flex_row().flex_wrap().items_center().gap(rems(0.5f));
  line.child(gui::div()
                 .text_size(ui::zpx(15))
                 .line_height(ui::zpx(23))
                 .font_weight(gui::FontWeight::Medium)
                 .text_color(p.fg)
                 .child(gui::SharedString(title)));
  if (note) line.child(std::move(*note));
  auto header = gui::div().mb(rems(1)).px_(rems(1)).flex().flex_col().gap(rems(0.25f));
  // Asks without claiming, so a search for a group's name lights its header unless a row has that
  // name too.
  if (auto h = row_highlight(title, false, frame_now())) {
    tint(header, *h);
    // The vertical padding is there while the header is lit and goes away with the tint, so the
    // header is a little taller during a reveal.
    header.py(rems(0.5f));
    header.child(probe(h->cell));
  }
  header.child(std::move(line));
  // The minimum height keeps the description's line in place when the text is empty, so the body
  // starts at the same distance below the title.
  header.child(gui::div()
                   .min_h(ui::zpx(15))
                   .text_size(ui::zpx(12))
                   .line_height(ui::zpx(15))
                   .text_color(p.fg_subtle)
                   .child(gui::SharedString(description)));
  return gui::div().flex().flex_col().mt(rems(first ? 2 : 3)).child(std::move(header)).child(std::move(body));
}

gui::AnyElement section(const std::string& title, const std::string& description, std::vector<gui::AnyElement> rows) {
  return group(title, description, false, std::nullopt, card(std::move(rows)));
}

// The side padding is also the room a revealed row spreads into: its negative margins reach across
// this padding to the card's edges.
gui::AnyElement card(std::vector<gui::AnyElement> rows) {
  const auto& p = ui::pal();
  auto box = gui::div()
                 .flex()
                 .flex_col()
                 .rounded(ui::zpx(12))
                 .border_1()
                 .border_color(p.panel_line)
                 .bg(p.control)
                 .px_(rems(1));
  for (auto& row : rows) box.child(std::move(row));
  return box;
}

gui::AnyElement setting_row(const std::string& title, const std::optional<std::string>& description,
                            std::optional<gui::AnyElement> control, bool last) {
  // Five arguments pick the overload with a note, so this does not call itself. The empty third
  // argument is the note.
  return setting_row(title, description, std::nullopt, std::move(control), last);
}

// A setting row's box, tinted and marked while a settings search has just revealed its title.
static gui::Div searchable_row(const std::string& title, bool last) {
  // Claims the reveal, which takes it away from a group header of the same title.
  std::optional<Highlight> h = row_highlight(title, true, frame_now());
  auto row = row_box(last);
  if (h) {
    tint(row, *h);
    // The padding and the negative margin balance each other: the tint reaches 16 px further out
    // on both sides while the row's text stays where it was.
    row.px_(rems(1)).mx(ui::zpx(-16));
    row.child(probe(h->cell));
  }
  return row;
}

static gui::AnyElement row_title(const std::string& title) {
  return gui::div()
      .text_size(ui::zpx(13))
      .line_height(ui::zpx(16))
      .font_weight(gui::FontWeight::Medium)
      .text_color(ui::pal().fg)
      .child(gui::SharedString(title));
}

// The common body of the setting rows; the public builders differ in which optional parts they
// fill in. With `searched` false the row neither lights up nor claims the key, which leaves the
// reveal to another row with the same title.
static gui::AnyElement build_row(const std::string& title, std::optional<gui::AnyElement> mark,
                                 const std::optional<std::string>& description, std::optional<gui::AnyElement> note,
                                 std::optional<gui::AnyElement> control, bool last, bool searched = true) {
  const auto& p = ui::pal();
  auto row = searched ? searchable_row(title, last) : row_box(last);
  // Long descriptions wrap beside the control. Only a row too narrow to leave the text a readable
  // width puts the control on a line of its own below it, rather than squeezing the text to a
  // letter a line or running the control past the card.
  row.flex_wrap();
  // The minimum width decides when the control wraps. At 100 % zoom, with a 16 px gap and a 150 px
  // control, text and control need 96 + 16 + 150 = 262 px; a narrower row moves the control to a
  // second line.
  auto text = gui::div().flex().flex_col().flex_1().min_w(ui::zpx(96)).gap(ui::zpx(3));
  if (mark)
    text.child(gui::div().flex().flex_row().items_center().gap(ui::zpx(6)).child(row_title(title)).child(std::move(*mark)));
  else
    text.child(row_title(title));
  // A missing description or note adds no child at all, so the column's gap leaves no blank space
  // for it.
  if (description)
    text.child(gui::div()
                   .text_size(ui::zpx(12))
                   .line_height(ui::zpx(15))
                   .text_color(p.fg_subtle)
                   .child(gui::SharedString(*description)));
  if (note) text.child(std::move(*note));
  row.child(std::move(text));
  // The control keeps its own width, up to the full width of the row, which is the limit that
  // counts once it stands on a line of its own.
  if (control)
    row.child(gui::div().flex().flex_row().flex_none().max_w(gui::relative(1)).items_center().justify_end().gap(rems(0.5f)).child(std::move(*control)));
  return row;
}

gui::AnyElement setting_row(const std::string& title, const std::optional<std::string>& description,
                            std::optional<gui::AnyElement> note, std::optional<gui::AnyElement> control, bool last) {
  return build_row(title, std::nullopt, description, std::move(note), std::move(control), last);
}

gui::AnyElement unsearched_setting_row(const std::string& title, const std::optional<std::string>& description,
                                       std::optional<gui::AnyElement> control, bool last) {
  // The last argument switches the search key off; `build_row` turns it on by default.
  return build_row(title, std::nullopt, description, std::nullopt, std::move(control), last, false);
}

gui::AnyElement marked_setting_row(const std::string& title, gui::AnyElement mark, const std::optional<std::string>& description,
                                   std::optional<gui::AnyElement> control, bool last) {
  return build_row(title, std::move(mark), description, std::nullopt, std::move(control), last);
}

gui::Hsla tone_color(StatusTone tone) {
  switch (tone) {
    case StatusTone::Blue: return gui::rgb(0x5e6ad2);
    case StatusTone::Warning: return ui::pal().warning;
    // Faint leaves the switch for the return below, which also serves any value outside the three
    // named ones.
    case StatusTone::Faint: break;
  }
  return ui::pal().fg_faint;
}

gui::AnyElement status_row(StatusTone tone, const std::string& title, const std::string& description, gui::AnyElement trailing,
                           bool last) {
  const auto& p = ui::pal();
  // Status rows take part in the search as setting rows do, by their title.
  auto row = searchable_row(title, last);
  // As a setting row: a row too narrow to leave the text a readable width puts the state and its
  // buttons on a line of their own below it.
  row.flex_wrap();
  auto heading = gui::div().flex().flex_row().items_center().gap(rems(0.5f));
  heading.child(gui::div().w(ui::zpx(8)).h(ui::zpx(8)).flex_none().rounded(px(9999)).bg(tone_color(tone)));
  heading.child(row_title(title));
  row.child(gui::div()
                .flex()
                .flex_col()
                .flex_1()
                .min_w(ui::zpx(96))
                .gap(ui::zpx(3))
                .child(std::move(heading))
                .child(gui::div().text_size(ui::zpx(12)).line_height(ui::zpx(15)).text_color(p.fg_subtle).child(gui::SharedString(description))));
  // The automatic left margin keeps the trailing part at the right edge, also when it has wrapped
  // onto its own line.
  row.child(gui::div().flex_none().max_w(gui::relative(1)).ml(gui::auto_length()).child(std::move(trailing)));
  return row;
}

// Every id is built from `name`, so two cards on one page need different names.
gui::AnyElement tool_check_card(bool checking, const std::string& name, StatusTone tone, const std::string& title,
                                const std::string& description, const std::optional<std::string>& hint,
                                const std::vector<std::string>& commands, const std::optional<std::string>& badge,
                                std::function<void(gui::Window&, gui::App&)> on_check, bool last) {
  const auto& p = ui::pal();
  // Not disabled while checking: only the label says so, and the page ignores a second check.
  auto check = gui::div()
                   .id(gui::SharedString(name + "-check"))
                   .text_size(ui::zpx(12))
                   .text_color(p.fg_subtle)
                   .cursor_pointer()
                   .hover([](gui::StyleRefinement& s) { s.text_color(ui::pal().fg); })
                   .on_click([on_check = std::move(on_check)](const gui::ClickEvent&, gui::Window& w, gui::App& app) {
                     // Calling an empty `std::function` throws, so a card built without a handler
                     // simply ignores the click.
                     if (on_check) on_check(w, app);
                   })
                   .child(checking ? "Checking\u2026" : "Check again");
  // Reached with Tab like the page's other buttons; Enter or Space runs the check.
  check = ui::tab_stop(std::move(check));
  auto trailing = gui::div().flex().flex_row().items_center().gap(ui::zpx(10));
  if (badge)
    trailing.child(gui::div().id(gui::SharedString(name + "-state")).text_size(ui::zpx(12)).text_color(p.fg_muted).child(gui::SharedString(*badge)));
  trailing.child(std::move(check));
  // Both parts are needed: a hint without commands, or commands without a hint, shows neither.
  const bool block = hint && !commands.empty();
  // This local hides the `card` builder for the rest of the function.
  auto card = gui::div().id(gui::SharedString(name + "-status")).flex().flex_col();
  // When the block follows, the status row is not the last thing in the card even if `last` is
  // true, so it keeps its divider and the block below decides about its own.
  card.child(status_row(tone, title, description, gui::AnyElement(std::move(trailing)), last && !block));
  if (!block) return card;
  std::string joined;
  // Newlines go between the commands and not after the last one: "a" and "b" become "a\nb", and a
  // single command is copied as it stands.
  for (std::size_t i = 0; i < commands.size(); ++i) joined += (i ? "\n" : "") + commands[i];
  auto code = gui::div()
                  .id(gui::SharedString(name + "-commands"))
                  .flex_1()
                  .min_w_0()
                  .flex()
                  .flex_col()
                  .rounded(ui::zpx(6))
                  .bg(p.control)
                  .py(rems(0.75f))
                  .px_(rems(1))
                  .font_family("monospace")
                  .text_size(ui::zpx(13))
                  .line_height(ui::zpx(24))
                  .text_color(p.fg_muted);
  for (const std::string& c : commands) code.child(gui::div().child(gui::SharedString(c)));
  // The click handler keeps its own copy of the joined text, since it runs long after this call
  // has returned and `commands` belongs to the caller.
  auto copy = gui::div()
                  .id(gui::SharedString(name + "-copy"))
                  .flex_none()
                  .text_size(ui::zpx(12))
                  .text_color(p.fg_subtle)
                  .cursor_pointer()
                  .hover([](gui::StyleRefinement& s) { s.text_color(ui::pal().fg); })
                  .on_click([joined](const gui::ClickEvent&, gui::Window&, gui::App& app) { app.platform().write_to_clipboard(joined); })
                  .child("Copy");
  copy = ui::tab_stop(std::move(copy));
  auto extra = gui::div().flex().flex_col().gap(rems(0.5f)).pb(rems(1));
  // The block closes the card, so it draws the divider towards the next row, in the same colour as
  // the one in `row_box`.
  if (!last) extra.border_b(px(1)).border_color(ui::with_alpha(p.line, 0.6f));
  extra.child(gui::div().text_size(ui::zpx(12)).line_height(ui::zpx(15)).text_color(p.fg_subtle).child(gui::SharedString(*hint)));
  extra.child(gui::div().flex().flex_row().items_start().gap(rems(0.5f)).child(std::move(code)).child(std::move(copy)));
  card.child(std::move(extra));
  return card;
}

gui::Div with_search_highlight(const std::string& key, gui::Div container) {
  // Claims like a row does, because the container stands for a row that the page builds itself.
  std::optional<Highlight> h = row_highlight(key, true, frame_now());
  if (!h) return container;
  // The same widening as in `searchable_row`. A container that is not revealed is returned
  // untouched above, so its own margins and padding apply again once the tint ends.
  container.mx(ui::zpx(-16)).px_(rems(1)).relative_().rounded(ui::zpx(8));
  container.bg(ui::with_alpha(ui::pal().accent, std::clamp(h->strength, 0.0f, 1.0f)));
  container.child(probe(h->cell));
  return container;
}

// Full, half at mid-cycle and full again, eased: the block breathes without a jump at the turn.
float skeleton_opacity(float t) { return onboarding::fade_half(onboarding::ease_there_and_back(t)); }

// `width` and `height` are plain pixels that the caller has already scaled, while the corner
// radius is scaled here. The builder function runs again as the animation advances, so it holds
// its values by copy.
gui::AnyElement skeleton_bar(gui::SharedString id, float width, float height) {
  return gui::AnyElement(gui::with_animation(
      id, gui::Animation(std::chrono::milliseconds(1600)).repeating(), [id, width, height](float t) {
        return gui::AnyElement(gui::div()
                                   .id(id)
                                   .w(px(width))
                                   .max_w(gui::relative(1))  // never wider than a narrow row
                                   .h(px(height))
                                   .flex_none()
                                   .rounded(ui::zpx(4))
                                   .bg(ui::pal().control_active)
                                   .opacity(skeleton_opacity(t)));
      }));
}

gui::AnyElement loading_row(const std::string& key, float control_width, float control_height, bool last) {
  // The text bars are scaled here because `skeleton_bar` takes final pixels: at a zoom of 1.25
  // they are 120 and 240 wide. The control's size arrives scaled and must not be multiplied again.
  const float z = ui::zoom();
  // Like the row it stands for, a narrow one puts its control below the text.
  return row_box(last)
      .flex_wrap()
      .child(gui::div()
                 .flex()
                 .flex_col()
                 .gap(rems(0.5f))
                 .child(skeleton_bar(gui::SharedString(key + "-label"), 96 * z, 12 * z))
                 .child(skeleton_bar(gui::SharedString(key + "-text"), 192 * z, 10 * z)))
      .child(skeleton_bar(gui::SharedString(key + "-control"), control_width, control_height));
}

gui::AnyElement error_line(const std::string& text) {
  return gui::div()
      .max_w(ui::zpx(240))
      .text_size(ui::zpx(11))
      .line_height(ui::zpx(15))
      .text_color(ui::pal().danger)
      .child(gui::SharedString(text));
}

gui::AnyElement option_chip(gui::App& cx, const std::string& id_prefix, const std::string& label, bool current,
                            std::function<void(bool was_current, gui::Window&, gui::App&)> click) {
  const auto& p = ui::pal();
  // The id is made of prefix and label, so the labels within one group have to differ.
  auto chip = gui::div()
                  .id(gui::SharedString(id_prefix + "-" + label))
                  .h(ui::zpx(26))
                  .px_(rems(0.75f))
                  .flex()
                  .flex_row()
                  .items_center()
                  .rounded(ui::zpx(6))
                  .text_size(ui::zpx(12))
                  .font_weight(gui::FontWeight::Medium)
                  .flex_none()
                  .whitespace_nowrap()
                  .cursor_pointer();
  // The chosen chip gets no hover style; the others brighten under the pointer.
  if (current) {
    chip.bg(p.control_active).text_color(p.fg);
  } else {
    // Half the chosen chip's background, so that the choice in force still stands out under the pointer.
    chip.text_color(p.fg_subtle).hover([p](gui::StyleRefinement& s) {
      s.text_color(p.fg_muted).bg(ui::with_alpha(p.control_active, 0.5f));
    });
  }
  kit::focus_ring(chip, cx);
  // The chosen chip reports its clicks too, with `current` as it was when the chip was built, and
  // the handler decides whether that means anything. `click` is called without a check, so it must
  // not be empty.
  chip.on_click([current, click = std::move(click)](const gui::ClickEvent&, gui::Window& w, gui::App& app) { click(current, w, app); });
  chip.child(gui::SharedString(label));
  return chip;
}

gui::Div option_strip() {
  // A strip wider than its row puts its last chips on a second line; a chip keeps its label whole.
  return gui::div().flex().flex_row().flex_wrap().gap(rems(0.25f)).p(ui::zpx(2)).rounded(ui::zpx(8)).bg(ui::pal().panel);
}

// Unlike the bar sizes above, `width` is scaled here, so the caller passes it as at 100 % zoom. On
// a narrow row the box shrinks to the row's width, and the inner minimum of 0 lets the input
// shrink with it.
gui::Div field_box(gui::AnyView input, const std::string& id, float width, bool error) {
  const auto& p = ui::pal();
  return gui::div()
      .id(gui::SharedString(id))
      .w(ui::zpx(width))
      .max_w(gui::relative(1))
      .min_h(ui::zpx(32))
      .flex()
      .items_center()
      .rounded(ui::zpx(8))
      .border_1()
      .border_color(error ? p.danger : p.line)
      .bg(p.panel)
      .px_(rems(0.25f))
      .child(gui::div().flex_1().min_w(gui::px(0)).child(std::move(input)));
}

}  // namespace settings
