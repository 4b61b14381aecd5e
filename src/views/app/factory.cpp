// The page factory: a location becomes the page the main area shows, reusing the page shown where
// it can take the location in place.
#include "views/file_view/imports_panel.h"
#include "views/documents/graph_page.h"
#include "views/canvas/agent_canvas.h"
#include "views/checks/checks_pane.h"
#include "views/graph/codebase_graph_view.h"
#include "views/dashboard/page.h"
#include "views/home/page.h"
#include "views/overview/page.h"
#include "views/hosts/page.h"
#include "views/checks/pipeline.h"
#include "views/settings/workspace_page.h"
#include "views/settings/app_settings_page.h"
#include "views/settings/rows.h"
#include "gui/window.h"
#include "state/keyed_file.h"
#include "state/shell_prefs.h"
#include "theme/setting.h"
#include "views/app/app.h"
#include "views/app/assembly.h"
#include "views/app/commands_host.h"
#include "views/dialogs/issue_dialogs.h"
#include "views/pickers/icon_picker.h"
#include "views/issues/page.h"
#include "views/listing/page.h"
#include "state/canvas/agents_view.h"
#include "views/issue_page/page.h"
#include "state/changes.h"
#include "kit/text_editor.h"
#include "views/sidebar/doc_rows.h"
#include "views/sidebar/menu_create.h"
#include "views/sidebar/pulls_section.h"
#include "views/sidebar/running.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/render_parts.h"
#include "views/pull_request/page.h"

namespace app {

namespace {

template <class P>
bool shows(const MainPage& page) {
  return page.as<P>() != nullptr;
}

// What the space overview embeds: the agent canvas of the space and its codebase graph, whose
// requests (opening a file) the overview passes on as its own.
views::pages::overview::SpaceOverviewHooks overview_hooks(std::shared_ptr<const api::ApiClient> client,
                                                         std::optional<gui::Sender<state::ClosedEntry>> closed,
                                                         gui::WeakEntity<CorvexApp> root) {
  using views::pages::overview::SpaceOverviewPage;
  // The hooks are kept by the overview page after this function returns, so each one captures
  // copies: the shared client, the sender and a weak root. Each embedded view is returned together
  // with the subscription to its events, so the receiver has to keep the subscription for as long
  // as it wants them passed on.
  views::pages::overview::SpaceOverviewHooks hooks;
  hooks.graph = [client, root](const std::string& space_id, gui::Context<SpaceOverviewPage>& cx) -> std::optional<views::pages::overview::Embedded> {
    auto view = CodebaseGraphView::make(cx.app(), space_id, client);
    // A graph made when its tab is picked gets the space and its agents' writes from the root
    // now, not at the sidebar's next change; deferred, as the overview is being updated.
    cx.app().defer([root](gui::App& app) {
      root.update(app, [](CorvexApp& me, gui::Context<CorvexApp>& c) { me.sync_page_from_sidebar(c); });
    });
    gui::Subscription events = cx.subscribe(view, [](SpaceOverviewPage&, gui::Entity<CodebaseGraphView>&, const PageRequest& r,
                                                     gui::Context<SpaceOverviewPage>& c) { c.emit(PageRequest(r)); });
    return views::pages::overview::Embedded{gui::AnyView(view), std::move(events)};
  };
  // The space's agents, as the agents listing draws them; the root feeds it the space's records.
  hooks.listing = [client, closed](const std::string&, gui::Context<SpaceOverviewPage>& cx) -> std::optional<views::pages::overview::Embedded> {
    listing::ListingPage::Setup setup;
    setup.kind = listing::ListingKind::Agents;
    // Setup takes a client by value, so the shared one is copied here; the graph above shares the
    // pointer instead.
    setup.client = *client;
    setup.closed_entries = closed;
    setup.agents_view_path = agents_view::overview_path();
    setup.sections_path = state::sections::file_path();
    setup.embedded_texts = std::make_pair(std::string(), std::string());
    auto view = listing::ListingPage::make(cx.app(), std::move(setup));
    gui::Subscription events = cx.subscribe(view, [](SpaceOverviewPage&, gui::Entity<listing::ListingPage>&, const PageRequest& r,
                                                     gui::Context<SpaceOverviewPage>& c) { c.emit(PageRequest(r)); });
    return views::pages::overview::Embedded{gui::AnyView(view), std::move(events)};
  };
  hooks.history_toggle = [](const gui::AnyView& view, gui::App& app) -> std::optional<gui::AnyElement> {
    // The overview hands over a type-erased view. Anything but a listing page gets no history
    // switch.
    auto page = view.downcast<listing::ListingPage>();
    if (!page) return std::nullopt;
    return listing::history_switch(page->read(app).history, page->downgrade());
  };
  hooks.reload_graph = [](const gui::AnyView& graph, gui::App& app) {
    if (auto view = graph.downcast<CodebaseGraphView>())
      view->update(app, [](CodebaseGraphView& g, gui::Context<CodebaseGraphView>& c) { g.reload(c); });
  };
  // The space's agents as cards; the root feeds it the space's tabs. Its card menus act on the hub.
  hooks.canvas = [client, closed](const std::string& space_id, gui::Context<SpaceOverviewPage>& cx) -> std::optional<views::pages::overview::Embedded> {
    canvas::AgentCanvas::Options options;
    options.api = *client;
    // The space id is part of the key, so each space's canvas has its own: space "s1" gives
    // "overview.s1".
    options.key = "overview." + space_id;
    options.title = "All agents";
    options.closed_entries = closed;
    auto view = canvas::AgentCanvas::make(cx.app(), std::move(options));
    gui::Subscription events = cx.subscribe(view, [](SpaceOverviewPage&, gui::Entity<canvas::AgentCanvas>&, const canvas::CanvasEvent& e,
                                                     gui::Context<SpaceOverviewPage>& c) {
      // The canvas emits its own event type, not PageRequest, so its events are translated here.
      // Open becomes a Reveal with the same space, tab, pane and conversation; the other events
      // become a sidebar refresh.
      if (const auto* open = std::get_if<canvas::event::Open>(&e))
        c.emit(PageRequest(page_request::Reveal{open->space, open->tab, open->pane, open->conversation}));
      else
        c.emit(PageRequest(page_request::RefreshSidebar{}));  // a change made from a card menu
    });
    return views::pages::overview::Embedded{gui::AnyView(view), std::move(events)};
  };
  return hooks;
}

}  // namespace

// Shows the page for a location. The pending request is taken out first, whatever the location, so
// one that does not match is dropped and cannot reach a later page. Then the settings' return page
// is settled while the old page is still shown. Last, the visit picks a branch by location type:
// it makes a view and hands it to navigate_to, updates the shown page in place, or passes the work
// to another method.
void CorvexApp::open_page(const state::PageLocation& location, gui::Window& window, gui::Context<CorvexApp>& cx) {
  using namespace state::page;
  // 1, 2: the current workspace, and the pending request that only a matching pull request uses.
  std::optional<PendingPageRequest> pending = std::exchange(pending_page_request, std::nullopt);
  // 3: where leaving the settings goes back to.
  bool to_settings = std::holds_alternative<Settings>(location) || std::holds_alternative<AppSettings>(location);
  if (to_settings) {
    // A setting picked in the sidebar's search is revealed on its page; a whole page ends any
    // reveal still running.
    std::optional<std::string> reveal;
    // Taken with an exchange, so one pick in the search is used once. It has to come before the
    // reset further down, which would otherwise clear the pick before it was read.
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>&) {
      reveal = std::exchange(s.settings_row_highlight, std::nullopt);
    });
    settings::highlight_row(std::move(reveal), cx.app().now());
    // True just on the way in from outside the settings. Going Home, Settings, AppSettings stores
    // Home at the first step and leaves it alone at the second, so leaving the settings goes back
    // to Home and not to a settings page.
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
      // Has to run before the visit below, while the page being left is still the current one.
      settings_return_page = current_saved_page(cx.app());
    }
  } else {
    settings_return_page.reset();
  }

  // For the branches that keep the shown page: they return without navigate_to, so they set the
  // sidebar's open target themselves.
  auto set_active = [&](state::PageLocation shown) {
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      s.open_target = std::move(shown);
      c.notify();
    });
  };

  // The branches are chosen at compile time by the location's type. The chain has no final else,
  // so a location type added without a branch compiles and shows nothing. A return inside a branch
  // leaves this lambda, and nothing follows the visit.
  std::visit(
      [&](const auto& loc) {
        using L = std::decay_t<decltype(loc)>;
        if constexpr (std::is_same_v<L, Home>) {
          auto view = ::home::HomePage::make(cx.app(), api::ApiClient(connection));
          navigate_to(main_page::Home{view, state::PageLocation(loc)}, subscribe_requests(view, cx), window, cx);
          // The call is given just the context and finds the view through the root, so it has to
          // follow navigate_to. It fills the new page from the sidebar now, not at the sidebar's
          // next change.
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, Graph>) {
          const sidebar::Sidebar& bar = sidebar.read(cx);
          // Showing every workspace, the graph joins all of them.
          std::optional<std::vector<std::string>> every;
          // With all workspaces shown and w1 and w2 listed, every is {w1, w2}. Otherwise it stays
          // empty and the graph gets the single workspace id. An empty optional and an empty list
          // differ: the list is empty when all are shown but none is listed yet.
          if (bar.all_workspaces) {
            every.emplace();
            for (const auto& w : bar.workspaces) every->push_back(w.id);
          }
          auto view = ::GraphPage::make(cx.app(), std::make_shared<const api::ApiClient>(connection), bar.workspace_id, std::move(every));
          navigate_to(main_page::Graph{view, state::PageLocation(loc)}, subscribe_requests(view, cx), window, cx);
        } else if constexpr (std::is_same_v<L, Doc>) {
          show_document_file(loc.path, window, cx);
        } else if constexpr (std::is_same_v<L, Space>) {
          // No page here: the sidebar opens the space and the root shows its workbench. A space
          // made a moment ago (a pane's folder made a space) opens once the listing holds it.
          if (!sidebar::find_space(sidebar.read(cx), loc.space))
            return reveal_when_listed(loc.space, std::nullopt, std::nullopt, std::nullopt, window, cx);
          open_space_in_sidebar(loc.space, std::nullopt, std::nullopt, std::nullopt, cx);
        } else if constexpr (std::is_same_v<L, Settings>) {
          auto view = settings_page::SettingsPage::make(cx.app(), api::ApiClient(connection), loc.workspace);
          navigate_to(main_page::Settings{view, loc}, subscribe_requests(view, cx), window, cx);
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, AppSettings>) {
          using app_settings::AppSettingsPage;
          // Moving between sections keeps the same view and its subscription. A view is made
          // further down when another page is shown.
          if (const auto* shown = page.as<main_page::AppSettings>()) {
            // A field of the hosts section leaving would keep a focus that nothing draws.
            if (shown->view.read(cx).section() == state::AppSettingsSection::Hosts && loc.section != state::AppSettingsSection::Hosts)
              if (page_focus.contains_focused(window)) window.focus(focus_handle);
            // Comes after the focus check, which compares the section still shown with the one
            // asked for; once the page has switched, the hosts section could no longer be seen
            // leaving.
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
          ListingAssembly parts = *listing_assembly(loc);
          // The dereference above holds because listing_assembly returns none just for locations
          // other than these three; a type added to this branch needs a case there too. Canvas
          // turns into List{Agents} here, so the page is kept under the agents list and the board
          // survives as the forced view below.
          state::PageLocation shown = parts.folder ? state::PageLocation(Folder{*parts.folder}) : state::PageLocation(List{parts.section});
          listing::ListingPage::Setup setup;
          // The cast carries the number over, so SidebarSection and ListingKind have to keep
          // matching values. A section inserted in one enum alone would build the wrong listing.
          setup.kind = static_cast<listing::ListingKind>(parts.section);
          setup.folder_id = parts.folder;
          setup.sections_path = state::sections::file_path();
          // Agents, pull requests and processes have a placeholder and so get a filters file; a
          // folder or another section keeps none.
          if (parts.search_placeholder) setup.filters_path = listing::listing_filters::file_path();
          setup.client = api::ApiClient(connection);  // the rows' tab menus act on the hub
          setup.closed_entries = closed_sender;
          // Set for the agents section, reached through Canvas or through List{Agents}: both can
          // draw the canvas and share one preferences file.
          if (parts.agents_view) {
            setup.agents_view_path = agents_view::path();
            setup.canvas = true;
          }
          // The preset's presence is what counts here, not its number. List{Agents} has none, so
          // no view is forced on it, while Canvas opens on the board.
          if (parts.board_preset) setup.force_view = agents_view::AgentsView::Canvas;
          auto view = listing::ListingPage::make(cx.app(), std::move(setup));
          navigate_to(main_page::Listing{view, shown}, subscribe_requests(view, cx), window, cx);
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, Issues>) {
          // An issues page already shown takes the new view key in place, without a new view. As
          // navigate_to is not called on this path, the sidebar's target, the history entry and
          // the redraw are done by hand.
          if (const auto* shown = page.as<main_page::Issues>()) {
            shown->view.update(cx, [&](::IssuesPage& p, gui::Context<::IssuesPage>& c) { p.set_view_key(loc.view, c); });
            set_active(loc);
            record_history(window, cx);
            cx.notify();
            return;
          }
          auto view = ::IssuesPage::make(cx.app(), api::ApiClient(connection), loc.view);
          window.focus(view.read(cx).focus);
          // The window is looked up by id when a request arrives, since the reference passed to
          // open_page does not last as long as the subscription. A request that arrives after the
          // window is gone is dropped.
          gui::Subscription sub = cx.subscribe(view, [](CorvexApp& me, gui::Entity<::IssuesPage>&, const PageRequest& request,
                                                        gui::Context<CorvexApp>& c) {
            if (gui::Window* w = c.app().window(me.window_id)) me.handle_page_request(request, *w, c);
          });
          navigate_to(main_page::Issues{view}, std::move(sub), window, cx);
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, Issue>) {
          auto view = ::IssuePage::make(cx.app(), api::ApiClient(connection), loc.id, window.id());
          navigate_to(main_page::Issue{view, state::PageLocation(loc)}, subscribe_requests(view, cx), window, cx);
          // Each change of the page records it and syncs it with the sidebar.
          extra_page_subscription = cx.observe(view, [](CorvexApp& me, gui::Entity<::IssuePage>&, gui::Context<CorvexApp>& c) {
            gui::Window* w = c.app().window(me.window_id);
            if (!w) return;
            me.record_history(*w, c);
            me.sync_page_from_sidebar(c);
          });
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, Dashboard>) {
          using views::pages::dashboard::DashboardPage;
          auto view = DashboardPage::make(cx.app(), api::ApiClient(connection), loc.id);
          // The dashboard's conversation: its studio page in studio mode, else its place in its space.
          gui::Subscription opens = cx.subscribe(view, [](CorvexApp& me, gui::Entity<DashboardPage>&, const DashboardPage::OpenConversation& e,
                                                          gui::Context<CorvexApp>& c) {
            gui::Window* w = c.app().window(me.window_id);
            if (!w) return;
            if (state::app_mode::current() == api::AppMode::Studio) me.open_item(state::page::Conversation{e.conversation_id}, *w, c);
            else me.handle_page_request(page_request::OpenConversation{e.conversation_id}, *w, c);
          });
          navigate_to(main_page::Dashboard{view, state::PageLocation(loc)}, std::move(opens), window, cx);
          // Each change of the record syncs the conversation's liveness from the sidebar.
          extra_page_subscription = cx.observe(view, [](CorvexApp& me, gui::Entity<DashboardPage>&, gui::Context<CorvexApp>& c) {
            me.sync_page_from_sidebar(c);
          });
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, Pipeline>) {
          const sidebar::Sidebar& bar = sidebar.read(cx);
          // None stands for all workspaces. The id is copied out of the sidebar, so the page does
          // not depend on the sidebar's record afterwards.
          std::optional<std::string> workspace = bar.all_workspaces ? std::nullopt : bar.workspace_id;
          auto view = views::PipelinePage::make(cx.app(), api::ApiClient(connection), std::move(workspace));
          navigate_to(main_page::Pipeline{view}, subscribe_requests(view, cx), window, cx);
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, PullRequest>) {
          // Space and number both have to match. A request for number 12 does not touch a page
          // opened for 13, and as it was taken out at the top it does not wait for 12 either.
          bool kept = pending && pending->space == loc.space && pending->number == loc.number;
          pull_request::PageHooks hooks;
          hooks.studio = sidebar::studio_mode();
          // Captures a client of its own, as the page may call it long after open_page returns. It
          // has to return a ChecksPane: open_checks_on downcasts the view to that type, and with
          // another type the run would silently not be selected.
          hooks.checks_view = [client = api::ApiClient(connection)](const std::string& space, std::uint32_t number,
                                                                    gui::App& app) -> std::optional<gui::AnyView> {
            return gui::AnyView(pull_checks::ChecksPane::make(app, client, space, number));
          };
          auto view = pull_request::PullRequestPage::make(cx.app(), std::make_shared<const api::ApiClient>(connection), loc.space,
                                                          loc.number, std::move(hooks));
          view.update(cx, [&](pull_request::PullRequestPage& p, gui::Context<pull_request::PullRequestPage>&) {
            window.focus(p.focus_handle);
          });
          // Done before navigate_to, so the page is on its checks tab with the run picked when it
          // becomes the shown page. pending holds a value here because kept is true just when it
          // does.
          if (kept) open_checks_on(view, pending->run, cx.app());
          navigate_to(main_page::PullRequest{view, state::PageLocation(loc)}, subscribe_requests(view, cx), window, cx);
          record_history(window, cx);
        } else if constexpr (std::is_same_v<L, Overview>) {
          using views::pages::overview::SpaceOverviewPage;
          // The hooks get a weak root, since the overview is held by the root's own page and a
          // strong handle would make a cycle.
          auto view = SpaceOverviewPage::make(cx.app(), loc.space, overview_hooks(std::make_shared<const api::ApiClient>(connection), closed_sender, cx.weak_entity()));
          navigate_to(main_page::SpaceOverview{view, state::PageLocation(loc)}, subscribe_requests(view, cx), window, cx);
          sync_page_from_sidebar(cx);
        } else if constexpr (std::is_same_v<L, FreeTerminal>) {
          show_free_terminal(loc.id, window, cx);
        } else if constexpr (std::is_same_v<L, Conversation>) {
          show_studio_conversation(loc.id, window, cx);
          // The studio conversation is shown by its own method, but the sync is still done here,
          // after it.
          sync_page_from_sidebar(cx);
        }
      },
      location);
}

// Carries out what a page asked for, one branch per request type, mostly by passing it to the
// sidebar or to another method of the root. As in open_page there is no final else: a type added
// to PageRequest without a branch here compiles and is ignored.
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
          // Reopens just when the latest close was a closed entry. If something else was closed
          // after it, the last mark is of another kind and nothing happens. The empty test comes
          // first, as back() on an empty list is undefined.
          if (!closed.marks().empty() && closed.marks().back() == state::app_tabs::CloseMark::ClosedEntry)
            reopen_closed(window, cx);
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
          // The order matters: home is recorded for the workspace first, then the sidebar
          // switches, then home is opened. Switching first could restore the page that was saved
          // there before.
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { s.switch_workspace(r.workspace, c); });
          open_item(state::page::Home{}, window, cx);
        } else if constexpr (std::is_same_v<R, page_request::AddHost>) {
          pairing_links.push_back("");
          show_pairing_links(cx);
        } else if constexpr (std::is_same_v<R, page_request::CreateIssue>) {
          // The status travels as a byte, with kNoPreset for a request that names none, so no
          // status may share that value.
          std::uint8_t preset = r.status ? static_cast<std::uint8_t>(*r.status) : issues::kNoPreset;
          open_new_issue_dialog(*this, r.workspace, preset, r.parent, window, cx);
        } else if constexpr (std::is_same_v<R, page_request::IssueChanged>) {
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::apply_issue_change(s, r.issue, c); });
        } else if constexpr (std::is_same_v<R, page_request::IssueViewChanged>) {
          // A page may report views that have not changed; equal ones return here and spare a
          // write of the session.
          if (auto it = session.issue_views.find(r.key); it != session.issue_views.end() && it->second == r.views) return;
          session.issue_views[r.key] = r.views;
          write_session(cx.app());
        } else if constexpr (std::is_same_v<R, page_request::StartAgent>) {
          open_issue_start_dialog(*this, r.issue, r.preferred, r.seats, window, cx);
        } else if constexpr (std::is_same_v<R, page_request::NewDocument>) {
          // Goes through the command by its id, so the page's button and the command make a
          // document in the same way.
          run_command("document.new", window, cx);
        } else if constexpr (std::is_same_v<R, page_request::NewDocumentFolder>) {
          if (!sidebar.read(cx).workspace_id) return;
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::new_folder_dialog(s, std::nullopt, window, c); });
        } else if constexpr (std::is_same_v<R, page_request::OpenConversation>) {
          // The request carries just the conversation's id, and the space comes from the sidebar's
          // list. An id not listed there ends the loop and nothing is shown.
          for (const auto& c : sidebar.read(cx).conversations)
            if (c.id == r.conversation) return reveal_location(c.space_id, std::nullopt, std::nullopt, c.id, window, cx);
        } else if constexpr (std::is_same_v<R, page_request::DocumentChanged>) {
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::documents::replace_entry(s, r.entry, c); });
        } else if constexpr (std::is_same_v<R, page_request::RefreshPullRequests>) {
          sidebar.update(cx, [](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::pulls::refresh_all(s, true, c); });
        } else if constexpr (std::is_same_v<R, page_request::AskAgent>) {
          ask_agent(r, window, cx);
        } else if constexpr (std::is_same_v<R, page_request::SettingsChanged>) {
          // Tab titles and the sidebar's rows follow the host's settings: they draw again.
          window.refresh();
        } else if constexpr (std::is_same_v<R, page_request::StopRunning>) {
          // The stop is run inside the sidebar's update, and the window is passed along for the
          // question that may come first.
          sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
            sidebar::running::confirm_and_stop(s, r.item, window, c);
          });
        }
      },
      request);
}

}  // namespace app
