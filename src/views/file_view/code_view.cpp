/*
 * Keeps the code-view preferences in one application global and routes every change through a
 * single function. The menu items hold no preferences: their state is read when the menu is built,
 * and a click goes to change, which edits the live value, clamps it and has it saved. text_runs is
 * independent of this and turns colour ranges into runs that cover a whole line.
 */
#include "views/file_view/code_view.h"

namespace code_view {

namespace {

// Loads the file only when the global is absent; later calls return the same object.
CodeView& installed(gui::App& cx) {
  if (!cx.has_global<CodeView>()) {
    CodeView g;
    g.path = path();
    g.prefs = load(g.path);
    cx.set_global(std::move(g));
  }
  return cx.global_mut<CodeView>();
}

}  // namespace

CodeViewPrefs prefs(gui::App& cx) { return installed(cx).prefs; }

CodeViewPrefs current_or_default(const gui::App& cx) {
  return cx.has_global<CodeView>() ? cx.global<CodeView>().prefs : CodeViewPrefs{};
}

// Installing comes first because update_global needs the global to exist. Clamping follows
// `apply`, so callers may step the size freely and the limits still hold for what is saved.
void change(gui::App& cx, const std::function<void(CodeViewPrefs&)>& apply) {
  installed(cx);
  cx.update_global<CodeView>([&](CodeView& g, gui::App&) {
    apply(g.prefs);
    g.prefs.font_step = clamp_step(g.prefs.font_step);
    save_soon(g.prefs, g.path, cx);
  });
}

// The check mark shows the value at build time, but the click negates the value found at that
// moment, so a menu left open does not write back an old state.
menu::MenuEntry toggle_item(gui::SharedString label, Getter get, Setter set, bool disabled, const gui::App& cx) {
  auto e = menu::MenuEntry::item(std::move(label)).click([get, set](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    change(app, [&](CodeViewPrefs& p) { set(p, !get(p)); });
  });
  e.checked = get(current_or_default(cx));
  e.disabled = disabled;
  return e;
}

std::vector<menu::MenuEntry> options_menu(const gui::App& cx) {
  const std::int32_t step = current_or_default(cx).font_step;
  std::vector<menu::MenuEntry> items;
  auto larger = menu::MenuEntry::item("Larger text").click([](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    change(app, [](CodeViewPrefs& p) { p.font_step += 1; });
  });
  // Only the display depends on this; the limit itself is enforced in change.
  larger.disabled = step >= kMaxFontStep;
  auto smaller = menu::MenuEntry::item("Smaller text").click([](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    change(app, [](CodeViewPrefs& p) { p.font_step -= 1; });
  });
  smaller.disabled = step <= kMinFontStep;
  auto reset = menu::MenuEntry::item("Reset text size").click([](const gui::ClickEvent&, gui::Window&, gui::App& app) {
    change(app, [](CodeViewPrefs& p) { p.font_step = 0; });
  });
  reset.disabled = step == 0;
  items.push_back(std::move(larger));
  items.push_back(std::move(smaller));
  items.push_back(std::move(reset));
  return items;
}

namespace toggles {
bool wrap(const CodeViewPrefs& p) { return p.wrap; }
void set_wrap(CodeViewPrefs& p, bool v) { p.wrap = v; }
bool whitespace(const CodeViewPrefs& p) { return p.whitespace; }
void set_whitespace(CodeViewPrefs& p, bool v) { p.whitespace = v; }
bool line_numbers(const CodeViewPrefs& p) { return p.line_numbers; }
void set_line_numbers(CodeViewPrefs& p, bool v) { p.line_numbers = v; }
// The stored flag says the opposite, so getter and setter both negate it.
bool show_whitespace_changes(const CodeViewPrefs& p) { return !p.hide_whitespace_changes; }
void set_show_whitespace_changes(CodeViewPrefs& p, bool v) { p.hide_whitespace_changes = !v; }
bool hide_viewed(const CodeViewPrefs& p) { return p.hide_viewed; }
void set_hide_viewed(CodeViewPrefs& p, bool v) { p.hide_viewed = v; }
}  // namespace toggles

namespace {
gui::TextRun plain_run(std::size_t len) {
  gui::TextRun r;
  r.len = len;
  return r;
}
}  // namespace

// The run lengths add up to exactly `text_len`. For 10 bytes with colours on [2, 5) and [5, 12)
// the result is 2 plain, 3 coloured and 5 coloured, the last cut at the end of the text.
std::vector<gui::TextRun> text_runs(const std::vector<highlight::ColorRun>& runs, std::size_t text_len) {
  std::vector<gui::TextRun> out;
  std::size_t at = 0;
  for (const auto& [range, color] : color_runs(runs)) {
    const std::size_t start = std::min(range.first, text_len), end = std::min(range.second, text_len);
    // A range that starts inside one already written, or is empty after the cut, is dropped;
    // keeping it would make the lengths exceed the text.
    if (start < at || end <= start) continue;
    if (start > at) out.push_back(plain_run(start - at));
    gui::TextRun r;
    r.len = end - start;
    r.color = color;
    out.push_back(r);
    at = end;
  }
  if (at < text_len) out.push_back(plain_run(text_len - at));
  return out;
}

}  // namespace code_view
