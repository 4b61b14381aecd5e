// The page factory: a location becomes the page the main area shows, reusing the page shown where
// it can take the location in place.
#include "views/pages/settings_page.h"
#include "views/settings/app_settings_page.h"
#include "views/pages/settings_rows.h"
#include "gui/window.h"
#include "state/shell_prefs.h"
#include "theme/setting.h"
#include "views/app.h"
#include "views/app_commands_host.h"
#include "views/dialogs/issue_dialogs.h"
#include "views/icon_picker.h"
#include "state/changes.h"
#include "kit/text_editor.h"
#include "views/sidebar/doc_rows.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/pulls_section.h"
#include "views/sidebar/running.h"
#include "views/sidebar/queries.h"

namespace app {

namespace {

// Tests which kind of page the variant holds right now; the pointer from as<P>() is only compared
// with null and not kept.
template <class P>
bool shows(const MainPage& page) {
  return page.as<P>() != nullptr;
}

// The page is built inside the entity's own callback because its focus handle has to come from
// that new context. The location is moved into the page, so the callback can run only once. The
// result is neither subscribed nor shown yet: the caller passes it to subscribe_page and
// navigate_to.
gui::Entity<PlaceholderPage> new_page(PageKind kind, state::PageLocation location, gui::Context<CorvexApp>& cx) {
  return cx.new_entity<PlaceholderPage>([&](gui::Context<PlaceholderPage>& c) {
    return PlaceholderPage(kind, std::move(location), c.focus_handle());
  });
}

}  // namespace

// Each location type takes one of three ways: build a view, subscribe to it and hand both to
// navigate_to; change the page shown in place and return early; or pass the work to another
// method, such as show_editor or open_space_in_sidebar. The settings bookkeeping comes before that
// choice because it needs `page` to still be the page being left.
void CorvexApp::open_page(const state::PageLocation& location, gui::Window& window, gui::Context<CorvexApp>& cx) {
  using namespace state::page;
  // 1, 2: the current workspace, and the pending request that only a matching pull request uses.
  std::optional<PendingPageRequest> pending = std::exchange(pending_page_request, std::nullopt);
  // 3: where leaving the settings goes back to.
  bool to_settings = std::holds_alternative<Settings>(location) || std::holds_alternative<AppSettings>(location);
  // Both kinds of settings count as one visit here, so the sidebar's search and the return page
  // are handled the same way whichever of them is opened.
  if (to_settings) {
    // A setting picked in the sidebar's search is revealed on its page; a whole page ends any
    // reveal still running.
    std::optional<std::string> reveal;
    // The exchange empties the sidebar's field as it reads it, so a picked setting is revealed
    // once and the next settings page opened gets none.
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
      reveal = std::exchange(s.settings_row_highlight, std::nullopt);
    });
    settings::highlight_row(std::move(reveal), cx.app().now());
    // Only entering from outside resets the search and stores the return page. Going from Home to
    // Settings and on to AppSettings runs this block once, with Home shown; without the test, the
    // second step would make Settings the place to go back to.
    if (!shows<main_page::Settings>(page) && !shows<main_page::AppSettings>(page)) {
      // The settings search starts empty each time the settings are entered.
      sidebar.update(cx, [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
        s.settings_query.clear();
        s.settings_highlight = 0;
        s.settings_row_highlight.reset();
        if (s.settings_search)
          s.settings_search->update(c, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("", ec); });
        c.notify();
      });
      // Taken while `page` is still the page being left; after navigate_to it would describe the
      // settings page itself.
      settings_return_page = current_saved_page(cx.app());
    }
  } else {
    // Opening any other location ends the settings visit, so an earlier return page must not
    // survive into the next one.
    settings_return_page.reset();
  }

  // A new page of `kind` showing `shown`, subscribed, then shown.
  auto show_new = [&](PageKind kind, state::PageLocation shown, auto wrap) {
    // `wrap` turns the view into its alternative of MainPage, which lets kinds that differ only in
    // that alternative share these steps. The view is returned for callers that go on to observe
    // it.
    auto view = new_page(kind, std::move(shown), cx);
    gui::Subscription sub = subscribe_page(view, cx);
    navigate_to(wrap(view), std::move(sub), window, cx);
    return view;
  };
  // For the branches that change the page in place: they return without calling navigate_to, so
  // the sidebar's open target has to be set here.
  auto set_active = [&](state::PageLocation shown) {
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      s.open_target = std::move(shown);
      c.notify();
    });
  };

  // A `return` inside a branch leaves only this callback, but nothing follows the visit, so it
  // ends open_page as well.
  std::visit(
      [&](const auto& loc) {
        using L = std::decay_t<decltype(loc)>;
        if constexpr (std::is_same_v<L, Home>) {
          show_new(PageKind::Home, loc, [](auto v) { return MainPage(main_page::Home{v}); });
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, Graph>) {
          show_new(PageKind::Graph, loc, [](auto v) { return MainPage(main_page::Graph{v}); });
        } else if constexpr (std::is_same_v<L, Doc>) {
          show_document_file(loc.path, window, cx);
        } else if constexpr (std::is_same_v<L, Space>) {
          // No page here: the sidebar opens the space and the root shows its workbench.
          if (!sidebar::find_space(sidebar.read(cx), loc.space)) return;
          open_space_in_sidebar(loc.space, std::nullopt, std::nullopt, std::nullopt, cx);
        } else if constexpr (std::is_same_v<L, Settings>) {
          auto view = settings_page::SettingsPage::make(cx.app(), api::ApiClient(connection), loc.workspace);
          navigate_to(main_page::Settings{view, loc}, subscribe_requests(view, cx), window, cx);
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, AppSettings>) {
          using app_settings::AppSettingsPage;
          // When the app settings are already shown, the view and its subscription stay and only
          // the section changes. Focus moves to the root only when the Hosts section is being left
          // and the page holds the focus: going from Hosts to Hosts, or leaving while the focus is
          // in the sidebar, does not touch it.
          if (const auto* shown = page.as<main_page::AppSettings>()) {
            // A field of the hosts section leaving would keep a focus that nothing draws.
            if (shown->view.read(cx).section() == state::AppSettingsSection::Hosts && loc.section != state::AppSettingsSection::Hosts)
              if (page_focus.contains_focused(window)) window.focus(focus_handle);
            shown->view.update(cx, [&](AppSettingsPage& p, gui::Context<AppSettingsPage>& c) { p.show(loc.section, c); });
            set_active(loc);
            cx.notify();
            return;
          }
          auto view = AppSettingsPage::make(cx.app(), loc.section, api::ApiClient(connection), window_id);
          navigate_to(main_page::AppSettings{view, loc}, subscribe_requests(view, cx), window, cx);
        } else if constexpr (std::is_same_v<L, Document>) {
          show_editor(loc.id, window, cx);
        } else if constexpr (std::is_same_v<L, Canvas> || std::is_same_v<L, List> || std::is_same_v<L, Folder>) {
          // One listing page for the three; the canvas is the agents listing with the board's preset.
          ListingAssembly parts = *listing_assembly(loc, state::sections::load(state::sections::file_path()));
          // Must be worked out before `parts` is moved into the page below. A folder takes
          // precedence over the section, and the result is either a Folder or a List, so a page
          // opened as Canvas carries a List location.
          state::PageLocation shown = parts.folder ? state::PageLocation(Folder{*parts.folder}) : state::PageLocation(List{parts.section});
          auto view = new_page(PageKind::Listing, shown, cx);
          // The parts are stored before navigate_to, so the page already has them when it becomes
          // the one shown.
          view.update(cx, [&](PlaceholderPage& p, gui::Context<PlaceholderPage>&) { p.listing = std::move(parts); });
          gui::Subscription sub = subscribe_page(view, cx);
          navigate_to(main_page::Listing{view}, std::move(sub), window, cx);
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, Issues>) {
          // A change of the issues location keeps the same view, and with it the view's
          // subscription and focus. Since this path skips navigate_to, it does the rest itself:
          // the sidebar's target, the history entry and the redraw.
          if (const auto* shown = page.as<main_page::Issues>()) {
            shown->view.update(cx, [&](PlaceholderPage& p, gui::Context<PlaceholderPage>& c) {
              p.location = loc;
              c.notify();
            });
            set_active(loc);
            record_history(window, cx);
            cx.notify();
            return;
          }
          auto view = new_page(PageKind::Issues, loc, cx);
          // Only a newly built issues page takes the focus; the in-place path above leaves it
          // where it is.
          window.focus(view.read(cx).focus);
          gui::Subscription sub = subscribe_page(view, cx);
          navigate_to(main_page::Issues{view}, std::move(sub), window, cx);
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, Issue> || std::is_same_v<L, Dashboard>) {
          // Known at compile time, so the captureless observer below can read it. Both arms of the
          // conditional yield the same view type, and only the chosen one runs.
          constexpr bool issue = std::is_same_v<L, Issue>;
          auto view = issue ? show_new(PageKind::Issue, loc, [](auto v) { return MainPage(main_page::Issue{v}); })
                            : show_new(PageKind::Dashboard, loc, [](auto v) { return MainPage(main_page::Dashboard{v}); });
          // Each change of the page records it (an issue) and syncs it with the sidebar.
          extra_page_subscription = cx.observe(view, [](CorvexApp& me, gui::Entity<PlaceholderPage>&, gui::Context<CorvexApp>& c) {
            // The window is looked up by id on each change because the reference passed to
            // open_page belongs to that call alone. If the window is gone, the change is ignored.
            gui::Window* w = c.app().window(me.window_id);
            if (!w) return;
            if (issue) me.record_history(*w, c);
            me.sync_page_from_sidebar(c);
          });
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, Pipeline>) {
          show_new(PageKind::Pipeline, loc, [](auto v) { return MainPage(main_page::Pipeline{v}); });
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, PullRequest>) {
          // Both space and number must match. With a pending request for number 7 of a space,
          // opening 7 there shows its checks, while opening 8 does not. The request was taken out
          // at the top of open_page, so a location that does not match uses it up too.
          bool kept = pending && pending->space == loc.space && pending->number == loc.number;
          auto view = new_page(PageKind::PullRequest, loc, cx);
          // Focus and the open checks are set before the page is shown, so its first display
          // already has them.
          view.update(cx, [&](PlaceholderPage& p, gui::Context<PlaceholderPage>&) {
            window.focus(p.focus);
            if (kept) p.checks_open = true;
          });
          gui::Subscription sub = subscribe_page(view, cx);
          navigate_to(main_page::PullRequest{view}, std::move(sub), window, cx);
          record_history(window, cx);
        } else if constexpr (std::is_same_v<L, Overview>) {
          show_new(PageKind::SpaceOverview, loc, [](auto v) { return MainPage(main_page::SpaceOverview{v}); });
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, FreeTerminal>) {
          show_free_terminal(loc.id, window, cx);
        } else if constexpr (std::is_same_v<L, Conversation>) {
          show_studio_conversation(loc.id, window, cx);
          sync_page_from_sidebar(cx);
        }
      },
      location);
}

// Carries out what a page asks for, mostly by passing it to the sidebar, the session or another
// method of the root. The chain has no final else: a request type without a branch still compiles
// and is silently ignored, so a new type needs its branch here.
void CorvexApp::handle_page_request(const PageRequest& request, gui::Window& window, gui::Context<CorvexApp>& cx) {
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, page_request::Open>) {
          open_item(r.location, window, cx);
          // A page a link opened goes to the app tab and its history like one opened from the sidebar.
          record_history(window, cx);
        } else if constexpr (std::is_same_v<R, page_request::Reveal>)
          reveal_location(r.space, r.tab, r.pane, r.conversation, window, cx);
        else if constexpr (std::is_same_v<R, page_request::ResumeAgent>) resume_agent(r.agent, window, cx);
        else if constexpr (std::is_same_v<R, page_request::CreateFile>)
          create_space_file(r.space, r.conversation, r.path, window, cx);
        else if constexpr (std::is_same_v<R, page_request::ReopenClosed>) {
          // Reopens only when the newest entry is 1; with any other entry last, the request does
          // nothing. The empty test must come first, as back() on an empty container is undefined.
          if (!closed_order.empty() && closed_order.back() == 1) reopen_closed(window, cx);
        } else if constexpr (std::is_same_v<R, page_request::StartInSpace>) start_in_space(r.space, window, cx);
        else if constexpr (std::is_same_v<R, page_request::SaveSession>) write_session(cx.app());
        else if constexpr (std::is_same_v<R, page_request::ShowOnboarding>) launch_onboarding(*this, window, cx);
        else if constexpr (std::is_same_v<R, page_request::DocumentSaved>) {
          // The sidebar's documents feed waits on this topic.
          changes::bump(changes::ChangeTopic::Documents);
        } else if constexpr (std::is_same_v<R, page_request::RefreshSidebar>) {
          changes::bump(changes::ChangeTopic::Workspaces);
          reload_sidebar(cx);
        } else if constexpr (std::is_same_v<R, page_request::SwitchWorkspace>) {
          // The workspace's home page: kept as its page, so the switch's restore shows it too.
          if (session.record_page(r.workspace, state::saved::Home{})) write_session(cx.app());
          // The switch has to follow the record above: on_sidebar_event answers WorkspaceChanged
          // by restoring the page for that workspace's key.
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { s.switch_workspace(r.workspace, c); });
          open_item(state::page::Home{}, window, cx);
        } else if constexpr (std::is_same_v<R, page_request::AddHost>) {
          pairing_links.push_back("");
          show_pairing_links(cx);
        } else if constexpr (std::is_same_v<R, page_request::CreateIssue>) {
          // The dialog takes a plain number, so a missing status is passed as kNoPreset and a
          // given one as its enum value.
          std::uint8_t preset = r.status ? static_cast<std::uint8_t>(*r.status) : issues::kNoPreset;
          open_new_issue_dialog(*this, r.workspace, preset, r.parent, window, cx);
        } else if constexpr (std::is_same_v<R, page_request::IssueChanged>) {
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::apply_issue_change(s, r.issue, c); });
        } else if constexpr (std::is_same_v<R, page_request::IssueViewChanged>) {
          // Views equal to the stored ones end here, so the session is written only for a new key
          // or a real difference.
          if (auto it = session.issue_views.find(r.key); it != session.issue_views.end() && it->second == r.views) return;
          session.issue_views[r.key] = r.views;
          write_session(cx.app());
        } else if constexpr (std::is_same_v<R, page_request::StartAgent>) {
          open_issue_start_dialog(*this, r.issue, r.preferred, window, cx);
        } else if constexpr (std::is_same_v<R, page_request::NewDocumentFolder>) {
          // Without a current workspace the request is dropped and no dialog opens.
          if (!sidebar.read(cx).workspace_id) return;
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::new_folder_dialog(s, std::nullopt, window, c); });
        } else if constexpr (std::is_same_v<R, page_request::OpenConversation>) {
          // The request names only the conversation, so its space is found in the sidebar's list.
          // The return stops at the first match; a conversation that is not listed opens nothing.
          for (const auto& c : sidebar.read(cx).conversations)
            if (c.id == r.conversation) return reveal_location(c.space_id, std::nullopt, std::nullopt, c.id, window, cx);
        } else if constexpr (std::is_same_v<R, page_request::DocumentChanged>) {
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::documents::replace_entry(s, r.entry, c); });
        } else if constexpr (std::is_same_v<R, page_request::RefreshPullRequests>) {
          sidebar.update(cx, [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::pulls::refresh_all(s, true, c); });
        } else if constexpr (std::is_same_v<R, page_request::StopRunning>) {
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
            sidebar::running::confirm_and_stop(s, r.item, window, c);
          });
        }
      },
      request);
}

}  // namespace app
