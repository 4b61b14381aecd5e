// The root view's handlers of the corvex:: actions and of the registry commands of its app tabs.
#include "gui/window.h"
#include "state/keymap.h"
#include "state/workbench/app_tabs.h"
#include "views/app/app.h"
#include "views/app/actions.h"
#include "views/app/commands_host.h"
#include "views/ui/pr_actions.h"

namespace app {

bool CorvexApp::leave_settings(gui::Window& window, gui::Context<CorvexApp>& cx) {
  if (page.kind() != PageKind::Settings && page.kind() != PageKind::AppSettings) return false;
  state::SavedPage back = std::exchange(settings_return_page, std::nullopt).value_or(state::saved::Home{});
  open_page_target(back, window, cx);
  return true;
}

void CorvexApp::toggle_sidebar(gui::Window& window, gui::Context<CorvexApp>& cx) {
  frame.update(cx, [&](window_frame::WindowFrame& f, gui::Context<window_frame::WindowFrame>& c) { f.toggle_sidebar(window, c); });
  cx.notify();
}

bool CorvexApp::run_command(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx) {
  switch (run_app_command_id(*this, id, window, cx)) {
    case app_commands::IdOutcome::TogglePalette:
    case app_commands::IdOutcome::Ran:
    case app_commands::IdOutcome::Ignored:  // refused while an overlay is up, or in studio mode
      return true;
    case app_commands::IdOutcome::Other:
      break;
  }
  state::AppTabs& tabs = session.app_tabs;
  if (id == "app-tab.next" || id == "app-tab.previous") {
    if (state::app_tabs::cycle(tabs, id == "app-tab.next" ? 1 : -1)) {
      write_session(cx.app());
      show_active_app_tab(window, cx);
    }
  } else if (id == "app-tab.close") {
    close_app_tab(tabs.active, window, cx);
  } else if (id == "app-tab.new") {
    open_in_new_app_tab(state::saved::Home{}, std::nullopt, window, cx);
  } else if (id == "tab.reopen-closed") {
    reopen_closed(window, cx);
  } else if (run_palette_command(id, window, cx)) {
  } else {
    // The others go on to the command runner of the views that own them (palette, navigation,
    // new items, terminals).
    return false;
  }
  return true;
}

void CorvexApp::bind_actions(gui::Div& frame, gui::Context<CorvexApp>& cx) {
  auto weak = cx.weak_entity();
  auto in_root = [weak](std::function<void(CorvexApp&, gui::Window&, gui::Context<CorvexApp>&)> f) {
    return [weak, f](gui::Window&, gui::App& app) { update_in_window(weak, app, f); };
  };
  auto on = [&](auto tag, std::function<void(CorvexApp&, gui::Window&, gui::Context<CorvexApp>&)> f) {
    using A = decltype(tag);
    frame.on_action<A>([run = in_root(std::move(f))](const A&, gui::Window& w, gui::App& app) { run(w, app); });
  };
  on(corvex::ToggleFullScreen{}, [](CorvexApp&, gui::Window& w, gui::Context<CorvexApp>&) { w.platform_window().toggle_fullscreen(); });
  on(corvex::Minimize{}, [](CorvexApp&, gui::Window& w, gui::Context<CorvexApp>&) { w.platform_window().minimize(); });
  on(corvex::Zoom{}, [](CorvexApp&, gui::Window& w, gui::Context<CorvexApp>&) { w.platform_window().zoom(); });
  // Showing, hiding and hiding other applications mean nothing on Linux.
  on(corvex::ShowAll{}, [](CorvexApp&, gui::Window&, gui::Context<CorvexApp>&) {});
  on(corvex::Hide{}, [](CorvexApp&, gui::Window&, gui::Context<CorvexApp>&) {});
  on(corvex::HideOthers{}, [](CorvexApp&, gui::Window&, gui::Context<CorvexApp>&) {});
  on(corvex::OpenReleases{}, [](CorvexApp&, gui::Window&, gui::Context<CorvexApp>& c) {
    c.app().platform().open_url(views::kReleasesUrl);
  });
  auto app_settings = [](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
    me.open_item(state::page::AppSettings{state::AppSettingsSection::General}, w, c);
  };
  on(corvex::About{}, app_settings);
  on(corvex::OpenAppSettings{}, app_settings);
  on(corvex::ToggleSidebar{}, [](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) { me.toggle_sidebar(w, c); });
  on(corvex::ToggleContextPanel{}, [](CorvexApp& me, gui::Window&, gui::Context<CorvexApp>& c) {
    me.frame.update(c, [](window_frame::WindowFrame& f, gui::Context<window_frame::WindowFrame>& fc) {
      f.set_context_open(!f.sizes.context_open, fc);
    });
    c.notify();
  });
  on(corvex::CloseTab{}, [](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
    if (me.session.app_tabs.tabs.size() > 1) return me.close_app_tab(me.session.app_tabs.active, w, c);
    // With one app tab the workbench closes its own active tab (asking first when it is busy).
    if (const auto* wb = me.page.as<main_page::Workbench>())
      wb->view.update(c, [&](views::workbench::Workbench& p, gui::Context<views::workbench::Workbench>& pc) {
        p.close_active_tab(w, pc);
      });
  });
  // A new terminal tab in the workbench shown; nothing on the other pages.
  on(corvex::NewTerminal{}, [](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
    if (const auto* wb = me.page.as<main_page::Workbench>())
      wb->view.update(c, [&](views::workbench::Workbench& p, gui::Context<views::workbench::Workbench>& pc) {
        p.new_tab(views::workbench::NewTabKind::Shell, w, pc);
      });
  });
  // A failing check picked outside its pull request's page.
  frame.on_action<corvex::OpenChecks>([weak](const corvex::OpenChecks& a, gui::Window&, gui::App& app) {
    update_in_window(weak, app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
      me.on_open_checks(a.space, a.number, a.run, w, c);
    });
  });
  on(corvex::NewIssue{}, [](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) { me.run_command("issue.new", w, c); });
  // The pointer's back and forward buttons step the active app tab's history; not under the
  // onboarding, which covers the page they would change.
  for (auto button : {gui::MouseButton::Back, gui::MouseButton::Forward}) {
    auto direction = button == gui::MouseButton::Back ? state::HistoryDirection::Back : state::HistoryDirection::Forward;
    frame.on_mouse_down(button, [weak, direction](const gui::MouseDownEvent&, gui::Window& w, gui::App& app) {
      update_in_window(weak, app, [&](CorvexApp& me, gui::Window& win, gui::Context<CorvexApp>& c) {
        if (!me.onboarding) navigate_history(me, direction, win, c);
      });
      w.stop_propagation();
    });
  }
  // Escape goes on to its other meanings away from the settings pages.
  frame.on_action<corvex::LeaveSettings>([weak](const corvex::LeaveSettings&, gui::Window&, gui::App& app) {
    bool taken = false;
    // Onboarding covers the page: its Escape does not leave settings the user cannot see.
    update_in_window(weak, app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
      taken = !me.onboarding && me.leave_settings(w, c);
    });
    if (!taken) app.propagate();
  });
  frame.on_action<corvex::RunCommand>([weak](const corvex::RunCommand& a, gui::Window&, gui::App& app) {
    bool taken = false;
    update_in_window(weak, app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) { taken = me.run_command(a.id, w, c); });
    if (!taken) app.propagate();
  });
}

}  // namespace app
