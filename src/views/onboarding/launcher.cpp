/*
 * Puts the first-run view in front of the application and takes it away again. launch_onboarding
 * builds the view with its inputs, gives it the focus, starts its loads and subscribes the root
 * view to its events. Those events reach on_onboarding_event, which shows the pairing links over
 * the view for AddHost and otherwise ends onboarding before it opens what was asked for.
 * skip_onboarding closes the view from outside. Both ways out go through end_onboarding, which
 * drops the view and its subscription and gives the focus back.
 */
#include "views/onboarding/launcher.h"

#include "api/client.h"
#include "gui/window.h"
#include "kit/text_editor.h"
#include "state/changes.h"
#include "state/shell_prefs.h"
#include "base/state_files.h"
#include "theme/setting.h"
#include "views/app/app.h"
#include "views/file_view/imports_panel.h"
#include "views/ui/zoomed_input.h"

namespace app {

void launch_onboarding(CorvexApp& root, gui::Window& window, gui::Context<CorvexApp>& cx) {
  using onboarding::Onboarding;
  std::shared_ptr<corvex::remote::Connection> connection = root.connection;
  std::optional<std::string> workspace = root.sidebar.read(cx).workspace_id;
  const std::filesystem::path theme_path = theme::file_path(state::app_id());
  theme::ThemeSetting theme_choice = theme::load(theme_path);
  std::filesystem::path marker = onboarding::marker_path();
  // Frameless: the onboarding's own field frame draws the border.
  auto field = [](const char* placeholder) {
    kit::EditorOptions o = kit::EditorOptions::input(gui::SharedString(std::string(placeholder)));
    o.frameless = true;
    return o;
  };
  auto name = ui::zoomed_input(cx.app(), field("Personal"), {.font_size = 13, .height = 32});
  auto path = ui::zoomed_input(cx.app(), field("~/code/my-project"), {.font_size = 13, .height = 32});
  std::optional<gui::Entity<imports::ImportsPanel>> panel;
  // Without a hub there is no panel, and the view checks `imports` before it uses it.
  if (connection) {
    panel = imports::ImportsPanel::make(cx.app(), api::ApiClient(connection), workspace, /*in_settings=*/false);
    // The first status is asked for here, since entering the workspace stage asks again only after
    // a failure.
    panel->update(cx, [](imports::ImportsPanel& p, gui::Context<imports::ImportsPanel>& c) { p.refresh_status(c); });
  }
  auto view = cx.new_entity<Onboarding>([&](gui::Context<Onboarding>& c) {
    Onboarding o;
    o.connection = connection;
    o.preferred_workspace = workspace;
    o.marker = marker;
    o.theme_path = theme_path;
    o.theme_choice = theme_choice;
    o.name_input = name;
    o.path_input = path;
    o.imports = panel;
    // An edit of either field clears the workspace error.
    auto on_input = [](Onboarding& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e, gui::Context<Onboarding>& oc) {
      if (e.kind != kit::EditorEvent::Kind::Change) return;
      me.workspace_error.reset();
      oc.notify();
    };
    o.subscriptions.push_back(c.subscribe(name, on_input));
    o.subscriptions.push_back(c.subscribe(path, on_input));
    if (panel)
      o.subscriptions.push_back(c.subscribe(*panel, [](Onboarding& me, gui::Entity<imports::ImportsPanel>&,
                                                      const imports::ImportsFinished& e, gui::Context<Onboarding>& oc) {
        // Only the first project counts: an import that brought none, or one that ends when a
        // project is already known, changes nothing.
        if (!e.first || me.first_project) return;
        me.first_project = onboarding::FirstProject{e.first->first, e.first->second};
        oc.notify();
      }));
    o.focus = c.focus_handle();
    return o;
  });
  window.focus(view.read(cx).focus);
  view.update(cx, [&](Onboarding& o, gui::Context<Onboarding>& c) {
    o.load_setup(c);
    o.load_workspaces(c);
    o.load_capacity(c);
    o.load_folders(c);
  });
  // Dropped before the new one is made, so that a view being replaced no longer reaches the root
  // view.
  root.onboarding_subscription.reset();
  root.onboarding_subscription = cx.subscribe(view, [](CorvexApp& me, gui::Entity<Onboarding>&,
                                                       const onboarding::OnboardingEvent& e, gui::Context<CorvexApp>& c) {
    me.on_onboarding_event(e, c);
  });
  root.onboarding = view;
  cx.notify();
}

namespace {

void end_onboarding(CorvexApp& me, gui::Context<CorvexApp>& cx) {
  // Once this is empty, a further skip_onboarding returns at its first line.
  me.onboarding.reset();
  me.onboarding_subscription.reset();
  // The flag is cleared as it is read, so a held session is written once and not again by a later
  // call.
  if (std::exchange(me.session_held, false)) me.write_session(cx.app());
  // The sidebar loads again what onboarding created, also when it was closed half-way.
  changes::bump(changes::ChangeTopic::Workspaces);
  me.reload_sidebar(cx);
  if (gui::Window* w = cx.app().window(me.window_id)) w->focus(me.focus_handle);
  cx.notify();
}

}  // namespace

void CorvexApp::skip_onboarding(gui::Context<CorvexApp>& cx) {
  if (!onboarding) return;
  // Its own close writes the marker and gives back a pairing offer; the event it sends is not
  // waited for, so that what made it give way comes after it.
  onboarding->update(cx, [](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) {
    o.finish({onboarding::OnboardingEvent::Kind::Close, std::nullopt}, c);
  });
  end_onboarding(*this, cx);
}

void CorvexApp::on_onboarding_event(const onboarding::OnboardingEvent& event, gui::Context<CorvexApp>& cx) {
  using Kind = onboarding::OnboardingEvent::Kind;
  gui::Window* w = cx.app().window(window_id);
  if (event.kind == Kind::AddHost) {
    // Over the onboarding, which stays on its stage.
    pairing_links.push_back("");
    show_pairing_links(cx);
    return;
  }
  // Ending comes first because it moves the focus to the root view, which would otherwise take it
  // from what is opened below. With the window gone, onboarding still ends and nothing opens.
  end_onboarding(*this, cx);
  if (!w) return;
  switch (event.kind) {
    case Kind::StartAgent: start_in_space(event.space, *w, cx); break;
    case Kind::OpenGraph: open_item(state::page::Graph{}, *w, cx); break;
    case Kind::OpenSearch: toggle_palette(false, *w, cx); break;
    default: break;
  }
}

}  // namespace app
