/*
 * Opens the onboarding over the app's window, fills it with data from the hub and takes it down
 * again. launch_onboarding creates the view, focuses it, starts four independent loads and
 * subscribes the root to its events. Each load runs its hub call in the background and writes the
 * answer into the view, in whatever order the answers come. The Close button only emits an event;
 * CorvexApp::on_onboarding_event answers it by dropping the view, reloading the sidebar and taking
 * the focus back.
 */
#include "views/onboarding_launcher.h"

#include "api/client.h"
#include "gui/window.h"
#include "kit/text_editor.h"
#include "state/changes.h"
#include "state/shell_prefs.h"
#include "state/state_files.h"
#include "theme/palette.h"
#include "views/app.h"

namespace onboarding {

// Derived from the state file of the current app id, so each app id has a marker of its own.
std::filesystem::path marker_path() { return state::sibling(state::state_path(state::app_id()), "onboarded"); }

namespace {
// One background hub call whose answer lands in the view, dropped once the view is gone.
template <class Call, class Apply>
void load(Onboarding& me, gui::Context<Onboarding>& cx, Call call, Apply apply) {
  if (!me.connection) return;  // a window without a hub has nothing to ask
  api::ApiClient client(me.connection);
  // Client and call are captured by value, because this function returns long before the request
  // is done.
  auto task = cx.background_spawn([client, call] { return call(client); });
  cx.spawn([task = std::move(task), apply](gui::WeakEntity<Onboarding> self, gui::AsyncApp cx) mutable -> gui::Task<void> {
      auto answer = co_await task;
      // The wait may outlast the app, so the app pointer is fetched after the await and tested
      // before use.
      gui::App* app = cx.app();
      if (!app) co_return;
      self.update(*app, [&](Onboarding& o, gui::Context<Onboarding>& c) {
        apply(o, answer);
        // The view is redrawn after a failed answer too, since apply has run in either case.
        c.notify();
      });
    }).detach();
}
}  // namespace

void Onboarding::load_setup(gui::Context<Onboarding>& cx) {
  // A failed answer leaves `setup` as it was: empty after a first load, the earlier value after a
  // repeated one. The workspaces and folders follow the same rule.
  load(*this, cx, [](const api::ApiClient& c) { return c.get_setup(); }, [](Onboarding& o, auto& r) {
    if (r) o.setup = *r;
  });
}
void Onboarding::load_workspaces(gui::Context<Onboarding>& cx) {
  load(*this, cx, [](const api::ApiClient& c) { return c.get_workspaces(); }, [](Onboarding& o, auto& r) {
    if (r) o.workspaces = *r;
  });
}
// Only whether both calls succeeded is kept, not their answers. Unlike the other loads, a failure
// here overwrites the earlier result with false.
void Onboarding::load_capacity(gui::Context<Onboarding>& cx) {
  load(*this, cx,
       [](const api::ApiClient& c) {
         auto capacity = c.get_machine_capacity();
         // Both requests are made even if the first one fails; the results are combined only
         // afterwards.
         auto preferences = c.get_preferences();
         return capacity.ok() && preferences.ok();
       },
       [](Onboarding& o, bool ok) { o.capacity_loaded = ok; });
}
void Onboarding::load_folders(gui::Context<Onboarding>& cx) {
  load(*this, cx, [](const api::ApiClient& c) { return c.get_setup_folders(); }, [](Onboarding& o, auto& r) {
    if (r) o.folders = *r;
  });
}

gui::AnyElement Onboarding::render(gui::Window&, gui::Context<Onboarding>& cx) {
  const auto& pal = theme::palette();
  // The zoom is stored as a percentage: 125 becomes 1.25, and a field of 320 is drawn 400 px wide.
  const float z = static_cast<float>(state::zoom::current()) / 100.0f;
  // Captures the palette and zoom by reference, which is fine because the helper is used only
  // while this render call runs.
  auto field = [&](const char* id, const gui::Entity<kit::TextEditor>& e) {
    return gui::div()
        .id(gui::SharedString(std::string(id)))
        .w(gui::px(320 * z))
        .border_1()
        .border_color(pal.line)
        .rounded(gui::px(6 * z))
        .px_(gui::px(8 * z))
        .child(gui::AnyView(e));
  };
  return gui::div()
      .id("onboarding")
      .track_focus(focus)
      .occlude()  // the page below keeps its clicks to itself
      .absolute()
      .top(gui::px(0))
      .left(gui::px(0))
      .size_full()
      .flex()
      .flex_col()
      .items_center()
      .justify_center()
      .gap(gui::rems(1))
      .bg(pal.app)
      .text_color(pal.fg)
      .child(gui::div().text_size(gui::px(20 * z)).child("Welcome to corvex"))
      .child(field("onboarding-workspace-name", workspace_name))
      .child(field("onboarding-folder", folder))
      .child(gui::div()
                 .id("onboarding-close")
                 .px_(gui::px(12 * z))
                 .py(gui::px(6 * z))
                 .rounded(gui::px(6 * z))
                 .border_1()
                 .border_color(pal.line)
                 .child("Close")
                 .on_click([weak = cx.weak_entity()](const gui::ClickEvent&, gui::Window&, gui::App& app) {
                   weak.update(app, [](Onboarding&, gui::Context<Onboarding>& c) { c.emit(OnboardingEvent{}); });
                 }));
}

}  // namespace onboarding

namespace app {

// The connection may be null, in which case the view still opens and the loads do nothing.
void launch_onboarding(CorvexApp& root, gui::Window& window, gui::Context<CorvexApp>& cx) {
  std::shared_ptr<corvex::remote::Connection> connection = root.connection;
  std::optional<std::string> workspace = root.sidebar.read(cx).workspace_id;
  std::filesystem::path marker = onboarding::marker_path();
  // Both editors are created before the view, because its constructor callback stores them and
  // subscribes to them.
  auto name = kit::TextEditor::make(cx.app(), kit::EditorOptions::input("Personal"));
  auto folder = kit::TextEditor::make(cx.app(), kit::EditorOptions::input("~/code/my-project"));
  auto view = cx.new_entity<onboarding::Onboarding>([&](gui::Context<onboarding::Onboarding>& c) {
    onboarding::Onboarding o;
    o.connection = connection;
    o.workspace = workspace;
    o.marker = marker;
    o.workspace_name = name;
    o.folder = folder;
    o.focus = c.focus_handle();
    // The flow reacts to its fields as their steps are built; the subscriptions are its own.
    o.subscriptions.push_back(c.subscribe(name, [](onboarding::Onboarding&, gui::Entity<kit::TextEditor>&,
                                                   const kit::EditorEvent&, gui::Context<onboarding::Onboarding>&) {}));
    o.subscriptions.push_back(c.subscribe(folder, [](onboarding::Onboarding&, gui::Entity<kit::TextEditor>&,
                                                     const kit::EditorEvent&, gui::Context<onboarding::Onboarding>&) {}));
    return o;
  });
  // Focus moves to the new view so that keys no longer go to the page below; on_onboarding_event
  // gives it back.
  window.focus(view.read(cx).focus);
  // The loads start only now because they need the finished entity: each one reaches the view
  // later through its weak handle.
  view.update(cx, [](onboarding::Onboarding& o, gui::Context<onboarding::Onboarding>& c) {
    o.load_setup(c);
    o.load_workspaces(c);
    o.load_capacity(c);
    o.load_folders(c);
  });
  // The subscription to an earlier onboarding is dropped first, so a late event from that view
  // cannot close the new one.
  root.onboarding_subscription.reset();
  root.onboarding_subscription = cx.subscribe(view, [](CorvexApp& me, gui::Entity<onboarding::Onboarding>&,
                                                       const onboarding::OnboardingEvent&, gui::Context<CorvexApp>& c) {
    me.on_onboarding_event(c);
  });
  // The root's handle keeps the view alive once this function's local one is gone, and assigning
  // it replaces an onboarding that was still open.
  root.onboarding = view;
  cx.notify();
}

// The event's content is not passed on, so each event ends the onboarding in the same way.
void CorvexApp::on_onboarding_event(gui::Context<CorvexApp>& cx) {
  onboarding.reset();
  onboarding_subscription.reset();
  // The sidebar loads again what onboarding created, also when it was closed half-way.
  changes::bump(changes::ChangeTopic::Workspaces);
  reload_sidebar(cx);
  // The focus was on the view that has just been dropped, so it returns to the root's own handle;
  // the window is looked up by id and may no longer exist.
  if (gui::Window* w = cx.app().window(window_id)) w->focus(focus_handle);
  cx.notify();
}

}  // namespace app
