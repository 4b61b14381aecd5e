#pragma once
// The application's code-view preferences (`CodeView`, read once from code-view.json on first
// use and written on every change) and the menu items that change them. Views that draw code
// read `code_view::prefs` on every redraw and observe the `CodeView` global.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gui/app.h"
#include "gui/element.h"
#include "state/file_view/code_view_prefs.h"
#include "views/menu/menu.h"

namespace code_view {

struct CodeView {
  std::filesystem::path path;
  CodeViewPrefs prefs;
};

// The current preferences; the first call installs the global (computing the path, reading it).
CodeViewPrefs prefs(gui::App& cx);
// The defaults while the global is not installed yet.
CodeViewPrefs current_or_default(const gui::App& cx);
// Changes the preferences through the global (its observers run), clamps the step, writes the file.
void change(gui::App& cx, const std::function<void(CodeViewPrefs&)>& apply);

using Getter = bool (*)(const CodeViewPrefs&);
using Setter = void (*)(CodeViewPrefs&, bool);
// A checkable item for one boolean preference: checked by `get`, a click stores the opposite.
menu::MenuEntry toggle_item(gui::SharedString label, Getter get, Setter set, bool disabled, const gui::App& cx);
// "Larger text", "Smaller text", "Reset text size".
std::vector<menu::MenuEntry> options_menu(const gui::App& cx);

// The getter and setter pairs for the views' toggles.
namespace toggles {
bool wrap(const CodeViewPrefs& p);
void set_wrap(CodeViewPrefs& p, bool v);
bool whitespace(const CodeViewPrefs& p);
void set_whitespace(CodeViewPrefs& p, bool v);
bool line_numbers(const CodeViewPrefs& p);
void set_line_numbers(CodeViewPrefs& p, bool v);
// Checked while whitespace changes are shown.
bool show_whitespace_changes(const CodeViewPrefs& p);
void set_show_whitespace_changes(CodeViewPrefs& p, bool v);
bool hide_viewed(const CodeViewPrefs& p);
void set_hide_viewed(CodeViewPrefs& p, bool v);
}  // namespace toggles

// A line's coloured runs as the framework's text runs over `text_len` bytes; bytes outside every
// run take the inherited colour.
std::vector<gui::TextRun> text_runs(const std::vector<highlight::ColorRun>& runs, std::size_t text_len);

}  // namespace code_view
