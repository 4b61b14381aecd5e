// The Codebase tab: the space's files as a folder tree, or the best matches of the filter.
#include "views/context_panel/panel.h"
#include "views/context_panel/sections.h"
#include "views/ui/common.h"
#include "views/ui/page_header.h"
#include "views/ui/rows.h"
#include "views/ui/tooltips.h"

namespace context_panel {

using gui::px;
using Self = gui::WeakEntity<ContextPanel>;

namespace {

// Returns a view into the caller's string, so the result is usable only while that string lives.
// Text of blanks alone comes back empty, which is how a filter of spaces counts as no filter.
std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

gui::Div message(const std::string& text) {
  return gui::div().id("codebase-message").text_size(ui::zpx(12)).text_color(ui::pal().fg_subtle).child(gui::SharedString(text));
}

// A key press has no click count and reports 0, so the handlers can tell it from a mouse click,
// which reports 1 or more.
std::size_t click_count(const gui::ClickEvent& e) { return e.keyboard ? 0 : static_cast<std::size_t>(e.up.click_count); }

}  // namespace

// Draws from the state in codebase and starts a load when one is due, so the ten-second age is
// checked only when the panel is drawn. The pane must be set, as it is read without a check.
gui::AnyElement ContextPanel::render_codebase(gui::Window&, gui::Context<ContextPanel>& cx) {
  const auto& p = ui::pal();
  const std::string space = pane->space_id;
  // Loading: a fresh state for another space, again once the last answer is 10 seconds old.
  if (!codebase || codebase->space_id != space) {
    // Replacing the whole state drops the former space's listing, so its files can't appear under
    // the new space.
    codebase.emplace();
    codebase->space_id = space;
    start_codebase_load(space, cx);
  } else if (!codebase->loading && (!codebase->loaded_at || cx.app().now() - *codebase->loaded_at >= std::chrono::seconds(10))) {
    start_codebase_load(space, cx);
  }
  // The field is made on the first draw and kept, so later draws don't lose its text. Each change
  // is copied to codebase_filter and asks for a redraw; Enter opens the first file.
  if (!filter_input) {
    filter_input = ui::search_input(cx.app(), "Filter files");
    filter_sub_ = cx.subscribe(*filter_input, [](ContextPanel& me, gui::Entity<kit::TextEditor>& field, const kit::EditorEvent& e,
                                                gui::Context<ContextPanel>& c) {
      if (e.kind == kit::EditorEvent::Kind::Change) {
        me.codebase_filter = field.read(c).text();
        c.notify();
      } else if (e.kind == kit::EditorEvent::Kind::Enter) {
        me.open_first_file(c);
      }
    });
  }
  auto body = gui::div().id("codebase-body").flex().flex_col().gap(ui::zpx(12)).child(ui::search_field(*filter_input).id("codebase-filter").w_full());
  if (codebase->listing_state == Load::Loading) {
    auto bars = gui::div().id("codebase-loading").flex().flex_col().gap(ui::zpx(8));
    for (float wpx : {120.f, 170.f, 90.f, 150.f}) bars.child(gui::div().w(ui::zpx(wpx)).h(ui::zpx(10)).rounded(ui::zpx(2)).bg(p.control));
    return body.child(std::move(bars));
  }
  if (codebase->listing_state == Load::Failed) return body.child(message("Could not list the files of this space."));
  auto rows = codebase_rows(space);
  // Without rows the filter field still shows, so the user can go on typing.
  if (!rows) return body;
  const bool filtering = !trim_blanks(codebase_filter).empty();
  const auto& listing = codebase->listing;
  if (listing.files.empty()) {
    body.child(message("No files in this space."));
  } else if (filtering && rows->second.empty()) {
    body.child(message("No file matches."));
  }
  Self self = cx.weak_entity();
  // The list reaches 8 outside the body and each row is padded by 8 + 12 per level. A row at depth
  // 0 thus lines up with the body's edge, and one at depth 2 starts 24 further in.
  auto list = gui::div().id("codebase-rows").flex().flex_col().mx(ui::zpx(-8));
  std::size_t file_rows = 0;
  for (const auto& r : rows->second) {
    const float pad = 8 + 12 * static_cast<float>(r.depth);
    auto label = gui::AnyElement(ui::truncated_label(gui::SharedString(r.name)));
    const std::uint32_t depth = static_cast<std::uint32_t>(r.depth);
    auto row = r.folder ? ui::tree_row(gui::SharedString("codebase-" + r.path), std::move(label), depth, ui::TreeFolder{r.open})
                      : ui::tree_row(gui::SharedString("codebase-" + r.path), std::move(label), depth, ui::TreeFile{r.name});
    row.pl(ui::zpx(pad)).pr(gui::rems(0.5f)).rounded(ui::zpx(6)).tooltip(ui::text_tooltip(gui::SharedString(r.path), {}));
    if (r.folder) {
      // The filtering flag is the one in force when the row was drawn, so the toggle applies to
      // the tree the user clicked on.
      row.on_click([self, space, path = r.path, filtering](const gui::ClickEvent& e, gui::Window&, gui::App& a) {
        self.update(a, [&](ContextPanel& me, gui::Context<ContextPanel>& c) { me.toggle_codebase_folder(space, path, filtering, click_count(e), c); });
      });
    } else {
      ++file_rows;
      // A folder is toggled by its path in the tree, while a file is opened by the path joined
      // with the first part of the rows result.
      row.on_click([self, space, path = full_path(rows->first, r.path)](const gui::ClickEvent& e, gui::Window&, gui::App& a) {
        self.update(a, [&](ContextPanel& me, gui::Context<ContextPanel>& c) { me.open_codebase_file(space, path, click_count(e), c); });
      });
    }
    list.child(std::move(row));
  }
  body.child(std::move(list));
  std::string note;
  // Folders don't count towards the 200. The trailing blank separates this sentence from the next
  // and is trimmed when no second one follows.
  if (filtering && file_rows >= 200) note = "Showing the best 200 matches. ";
  if (listing.capped) note += "Only the first " + std::to_string(listing.files.size()) + " files are listed.";
  note = std::string(trim_blanks(note));
  if (!note.empty()) body.child(gui::div().id("codebase-note").text_size(ui::zpx(12)).text_color(p.fg_faint).child(gui::SharedString(note)));
  return body;
}

}  // namespace context_panel
