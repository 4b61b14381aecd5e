/*
 * Shows an archived conversation's last note in a dialog that changes nothing itself.
 * `show_archived_conversation` moves the record into shared, constant storage and gives
 * `kit::open_dialog` a function that builds the content from it. That function adds a section for
 * each part that has data, falls back to one line when there is none, and puts the whole under one
 * scroll handle. The footer's buttons close the dialog before they run the caller's action.
 */
#include "views/chat/last_action_views.h"
#include "views/dialogs/archived.h"

#include "kit/controls.h"
#include "kit/root.h"
#include "kit/scrollbar.h"
#include "kit/theme.h"
#include "views/ui/common.h"
#include "views/ui/icons.h"
#include "views/ui/status.h"

namespace dialogs {

using gui::px;
using gui::rems;

namespace {

gui::Div section(std::string_view heading, gui::Div content) {
  const auto& p = ui::pal();
  return gui::div().flex().flex_col().gap(ui::zpx(8))
      .child(gui::div().text_size(ui::zpx(12)).font_weight(gui::FontWeight::Medium).text_color(p.fg_subtle).child(gui::SharedString(std::string(heading))))
      .child(std::move(content));
}

gui::Div chip(std::string_view icon_name, gui::SharedString text) {
  return gui::div().flex().flex_row().items_center().gap(ui::zpx(6)).child(ui::icon(icon_name, ui::pal().fg_subtle, 12 * ui::zoom()))
      .child(std::move(text));
}

gui::AnyElement button(gui::App& cx, gui::SharedString id, gui::SharedString label, kit::ButtonVariant v, WindowAction then) {
  // The click handler shares this one action instead of copying the caller's function and whatever
  // it captured.
  auto action = std::make_shared<const WindowAction>(std::move(then));
  return gui::div().cursor_pointer().child(kit::Button(std::move(id), std::move(label)).variant(v)
      .on_click([action](const gui::ClickEvent&, gui::Window& w, gui::App& cx) {
        // The close comes first: this call names no dialog, so after the action it could close one
        // that the action had just opened. The Close button passes an empty action and stops here.
        kit::close_dialog(w, cx);
        if (*action) (*action)(w, cx);
      }).build(cx));
}

}  // namespace

void show_archived_conversation(gui::Window& w, gui::App& cx, ArchivedConversation conversation) {
  // The builder can run again on a redraw, so it holds the data by pointer and must not move
  // anything out of it.
  auto c = std::make_shared<const ArchivedConversation>(std::move(conversation));
  // Made outside the builder so that the scroll position survives a rebuild; a handle made inside
  // would start at the top each time.
  auto scroll = gui::ScrollHandle();
  kit::DialogOptions o;
  o.width = ui::zpx(600);
  o.close_button = true;
  kit::open_dialog(w, cx, o, [c, scroll](gui::Window& w, gui::App& cx) {
    const auto& p = ui::pal();
    float z = ui::zoom();
    // Feeds both the ring and the label beside it: with five steps of which two are done it ends
    // at 2, and the label reads "2/5".
    uint64_t done = 0;
    for (const auto& s : c->steps) done += s.done ? 1 : 0;
    auto header = gui::div().flex().flex_row().flex_wrap().items_center().gap(rems(0.75f)).text_size(px(12 * z)).text_color(p.fg_subtle)
                      .child(gui::div().text_color(p.fg_faint).child("Archived"))
                      .child(chip("space", c->space.value_or("Removed space")));
    if (c->branch) header.child(chip("branch", *c->branch));
    auto body = gui::div().id("archived-conversation-body").flex().flex_col().gap(px(20 * z)).text_size(px(13 * z));
    // Stays true until some section is added. A new kind of section must clear it too, or the
    // "empty" line would appear under real content.
    bool empty = true;
    if (!c->summary.empty()) {
      auto paras = gui::div().flex().flex_col().gap(px(8 * z));
      for (const auto& s : c->summary) paras.child(gui::div().text_color(p.fg_muted).child(s));
      body.child(section("Summary", std::move(paras)));
      empty = false;
    }
    if (c->last_action) {
      body.child(section("Last action", gui::div().child(last_action::command_block(std::string(c->last_action->view()), std::nullopt, false, w))));
      empty = false;
    }
    // Inside this branch the total is at least 1, so the progress ring is never asked to draw a
    // share of zero steps.
    if (!c->steps.empty()) {
      auto steps = gui::div().flex().flex_col().gap(px(8 * z));
      steps.child(gui::div().id("archived-progress").flex().flex_row().items_center().gap(px(6 * z)).text_size(px(12 * z)).text_color(p.fg_faint)
                      .child(gui::div().size(px(12 * z)).flex_none().child(ui::progress_ring(done, c->steps.size(), 12 * z)))
                      .child(gui::SharedString(std::to_string(done) + "/" + std::to_string(c->steps.size()))));
      for (const auto& s : c->steps) {
        // The zero minimum width lets a long step wrap within the row instead of pushing past its
        // edge.
        auto text = gui::div().flex_1().min_w_0().text_color(s.done ? p.fg_subtle : p.fg_muted).child(gui::SharedString(s.text));
        if (s.done) text.line_through(gui::UnderlineStyle{px(1), std::nullopt, false});
        // Items align to the top, so the icon stays beside the first line when the step's text
        // wraps.
        steps.child(gui::div().flex().flex_row().items_start().gap(px(8 * z))
                        .child(gui::div().w(px(14 * z)).h(px(18 * z)).flex_none().flex().items_center().justify_center()
                                   .child(s.done ? ui::icon("issue-done", p.accent, 14 * z) : ui::icon("issue-todo", p.fg_faint, 14 * z)))
                        .child(std::move(text)));
      }
      body.child(section("Steps", std::move(steps)));
      empty = false;
    }
    if (!c->files_written.empty()) {
      auto files = gui::div().flex().flex_col().gap(px(4 * z));
      for (const auto& f : c->files_written) files.child(gui::div().text_size(px(12 * z)).text_color(p.fg_muted).child(f));
      body.child(section("Files written", std::move(files)));
      empty = false;
    }
    if (empty) body.child(gui::div().text_color(p.fg_subtle).child("Its status note is empty."));
    // At most 420 px, and less in a window too short for it: the note scrolls in what is left
    // between the header and the footer.
    auto scroller = gui::div().relative_().flex().flex_col().flex_shrink().min_h(px(0)).max_h(px(420 * z))
                        .child(gui::div().id("archived-conversation-scroll").flex().flex_col().flex_shrink().min_h(px(0))
                                   .overflow_y_scroll().track_scroll(scroll).child(std::move(body)))
                        .child(kit::vertical_scrollbar("archived-conversation-scrollbar", scroll));
    auto footer = gui::div().flex().flex_row().justify_end().gap(rems(0.5f));
    // An empty WindowAction tests as false, which leaves the button out. The action is copied, not
    // moved, because the next rebuild needs it again.
    if (c->open_space) footer.child(button(cx, "archived-open-space", "Open its space", kit::ButtonVariant::Ghost, c->open_space));
    footer.child(button(cx, "archived-close", "Close", kit::ButtonVariant::Ghost, {}));
    if (c->resume) footer.child(button(cx, "archived-resume", "Resume", kit::ButtonVariant::Primary, c->resume));
    // The width here is worked out on each build, while `o.width` was set once at opening; the two
    // should be kept at the same 600.
    return kit::DialogContent{
        gui::div().text_size(px(13 * z)).font_weight(gui::FontWeight::Medium).text_color(p.fg).child(c->title),
        gui::div().w_full().h_full().min_h(px(0)).flex().flex_col().gap(rems(1)).child(std::move(header.flex_none()))
            .child(std::move(scroller)),
        std::move(footer),
        {},
        ui::zpx(600)};
  });
}

}  // namespace dialogs
