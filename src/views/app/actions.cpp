#include "views/app/actions.h"

#include <algorithm>

#include "gui/app.h"
#include "gui/keymap.h"
#include "gui/window.h"
#include "state/keymap.h"
#include "views/app/app.h"
#include "views/pull_request/page.h"
#include "views/block_editor/rich_field.h"
#include "views/issues/page.h"
#include "views/sidebar/menus.h"
#include "views/terminal/view.h"
#include "views/workbench/listeners.h"

namespace corvex {
// Tab and Shift+Tab on what the window shows, when nothing deeper takes them.
GUI_ACTION(corvex, NextStop);
GUI_ACTION(corvex, PreviousStop);
}  // namespace corvex

namespace views {

namespace {
// Where Tab walks the page's stops: not in a menu (its rows are no stops) nor in the shortcut
// recorder, which records the key. A deeper binding of Tab (the code editor's, a rich field's, a
// dialog's walk) is served first, and the terminal's own bindings switch the key off there.
constexpr const char* kStopsContext = "CorvexWindow && !PopupMenu && !ShortcutRecorder";

// Moves the focus to the next (or previous) tab stop of the page shown, or of the onboarding while
// it covers the window, round from the last to the first. A focus outside it (the sidebar, the
// strip, the palette) keeps its key.
bool walk_stops(bool back, gui::Window& w, gui::App& cx) {
  auto root = app::root_view_of(cx, w.id());
  if (!root) return false;
  const app::CorvexApp& me = root->read(cx);
  gui::FocusId scope = me.page_focus.id();
  if (me.onboarding) scope = me.onboarding->read(cx).focus.id();
  const auto now = w.focused();
  if (now && *now != me.focus_handle.id() && !w.focus_within(scope)) return false;
  std::vector<gui::FocusId> stops;
  for (gui::FocusId id : w.tab_order())
    if (id != scope && w.focus_contains(scope, id)) stops.push_back(id);
  if (stops.empty()) return false;
  auto at = now ? std::find(stops.begin(), stops.end(), *now) : stops.end();
  // The only stop leaves for the page around it (the next Tab comes back), so that a field that
  // saves when left (a host's name) can be left.
  if (stops.size() == 1 && at != stops.end()) {
    w.focus_id(scope);
    return true;
  }
  // From the focus, or from the place it had when its control went (a button that hid itself).
  return back ? w.focus_previous(scope) : w.focus_next(scope);
}

// The keys reach the app's handlers with no window: the walk is the active window's.
void walk_active_window(bool back, gui::App& cx) {
  bool taken = false;
  if (auto id = cx.active_window()) cx.update_window(*id, [&](gui::Window& w, gui::App& a) { taken = walk_stops(back, w, a); });
  if (!taken) cx.propagate();
}

constexpr const char* kOpenChecksDoc =
    "A failing check picked outside its pull request's page (a row of the sidebar's Pull requests\n"
    "tab, a pull request pill's hover card): that page on its Checks view, at the check's run and\n"
    "job when its page names them. Dispatched from wherever the row is; the window handles it.";
constexpr const char* kNewIssueDoc =
    "The Mac's menu bar items and their \u2318 chords (src/macos/menu), outside the shared\n"
    "registry (a browser keeps \u2318N, \u2318T and \u2318W for itself); the window handles them below,\n"
    "and `Quit` and `ShowWindow` also without a window (main).";

template <class A>
void add(gui::App& app, std::optional<std::string> doc = std::nullopt) {
  if (!app.actions().contains(A::kName)) app.actions().add<A>(std::move(doc));
}
}  // namespace

void register_actions(gui::App& app) {
  add<corvex::ToggleFullScreen>(app);
  add<corvex::ShowAll>(app);
  add<corvex::Quit>(app);
  add<corvex::OpenReleases>(app);
  add<corvex::About>(app);
  add<corvex::Minimize>(app);
  add<corvex::Zoom>(app);
  add<corvex::Hide>(app);
  add<corvex::HideOthers>(app);
  add<corvex::ShowWindow>(app);
  add<corvex::LeaveSettings>(app, "Escape while a settings page is shown: back to the page before it, as \"Back to app\".");
  if (!app.actions().contains(corvex::RunCommand::kName))
    app.actions().add<corvex::RunCommand>(
        "A command of the shared command registry (src/state/commands.json) run from its shortcut;\n"
        "the keymap binds each command's chords to this action with the command's id.",
        gui::ActionRegistry::not_buildable<corvex::RunCommand>());
  add<corvex::NewTerminal>(app);
  add<corvex::CloseTab>(app);
  add<corvex::ToggleSidebar>(app);
  add<corvex::ToggleContextPanel>(app);
  add<corvex::OpenChecks>(app, kOpenChecksDoc);
  add<corvex::OpenPullRequest>(app, "A pull request picked outside its page (a row of a pill's card listing several): its page.");
  add<corvex::NewIssue>(app, kNewIssueDoc);
  add<corvex::OpenAppSettings>(app);
  if (!app.actions().contains(corvex::NextStop::kName)) {
    add<corvex::NextStop>(app, "Tab on the page shown or the onboarding: its next control, round.");
    add<corvex::PreviousStop>(app, "Shift+Tab on the page shown or the onboarding: its previous control, round.");
    app.on_action<corvex::NextStop>([](const corvex::NextStop&, gui::App& cx) { walk_active_window(false, cx); });
    app.on_action<corvex::PreviousStop>([](const corvex::PreviousStop&, gui::App& cx) { walk_active_window(true, cx); });
  }
}

void install_bindings(gui::App& app) {
  register_actions(app);
  // In this order: the sidebar menus' chords ("g s", "o w") while one of them is open, the pane
  // resize chords, the rich text field's keys, the issues list's and the pull request page's keys,
  // Escape, Tab through the page, the registry's commands with the user's overrides, and the
  // terminal's keys (which switch off every key bound before them).
  sidebar::register_menu_chords(app);
  if (!app.actions().contains(views::workbench::ResizePaneLeft::kName)) views::workbench::register_actions(app);
  app.bind_keys(views::workbench::resize_bindings());
  views::RichField::register_keys(app);
  IssuesPage::register_keys(app);
  pull_request::bind_keys(app);
  std::vector<gui::KeyBinding> escape;
  if (auto b = gui::KeyBinding::create("escape", std::make_unique<corvex::LeaveSettings>(), kLeaveSettingsContext))
    escape.push_back(std::move(*b));
  app.bind_keys(std::move(escape));
  std::vector<gui::KeyBinding> stops;
  if (auto b = gui::KeyBinding::create("tab", std::make_unique<corvex::NextStop>(), kStopsContext)) stops.push_back(std::move(*b));
  if (auto b = gui::KeyBinding::create("shift-tab", std::make_unique<corvex::PreviousStop>(), kStopsContext))
    stops.push_back(std::move(*b));
  app.bind_keys(std::move(stops));
  keymap::install_bindings(app);
  views::TerminalView::register_keys(app);
}

}  // namespace views

namespace app {

void install_key_bindings(gui::App& app) {
  // What comes from the registry, the user's overrides and the terminal goes; the rest stays in
  // its order. Then the registry again, then the terminal's keys, which follow the new chords.
  app.keymap().remove_action(gui::NoAction::kName);
  keymap::reinstall_bindings(app);
  views::TerminalView::register_keys(app);
}

}  // namespace app
