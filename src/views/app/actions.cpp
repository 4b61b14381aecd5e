#include "views/app/actions.h"

#include "gui/app.h"
#include "gui/keymap.h"
#include "state/keymap.h"
#include "views/pull_request/page.h"
#include "views/block_editor/rich_field.h"
#include "views/issues/page.h"
#include "views/sidebar/menus.h"
#include "views/terminal/view.h"
#include "views/workbench/listeners.h"

namespace views {

namespace {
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
}

void install_bindings(gui::App& app) {
  register_actions(app);
  // In this order: the sidebar menus' chords ("g s", "o w") while one of them is open, the pane
  // resize chords, the rich text field's keys, the issues list's and the pull request page's keys,
  // Escape, the registry's commands with the user's overrides, and the terminal's keys.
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
