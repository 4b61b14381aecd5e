// The pages of the main area that have views of their own: the workbench of a space, the free
// terminal, the document file and editor pages and the studio conversation. Each is built here
// with what the application lends it, takes up the sidebar's data, and has its events answered.
#include <map>

#include "state/app/page_data.h"
#include "state/app/reactions.h"
#include "gui/window.h"
#include "kit/root.h"
#include "state/canvas/model.h"
#include "state/canvas/spaces.h"
#include "views/sidebar/tree_scope.h"
#include "views/dashboard/page.h"
#include "views/home/page.h"
#include "views/overview/page.h"
#include "state/changes.h"
#include "state/shell_prefs.h"
#include "views/app/app.h"
#include "views/canvas/agent_canvas.h"
#include "views/canvas/workbench_canvas.h"
#include "views/chat/view.h"
#include "views/context_panel/app_link.h"
#include "views/dialogs/dialogs.h"
#include "views/graph/codebase_graph_view.h"
#include "views/documents/document_page.h"
#include "views/documents/editor_page.h"
#include "views/checks/pipeline.h"
#include "views/issues/page.h"
#include "views/listing/feeds.h"
#include "views/settings/workspace_page.h"
#include "views/issue_page/page.h"
#include "views/chat/studio_conversation.h"
#include "views/terminal/page.h"
#include "views/sidebar/actions.h"
#include "views/sidebar/app_tables.h"
#include "views/sidebar/doc_rows.h"
#include "views/sidebar/queries.h"
#include "views/sidebar/requests.h"
#include "views/terminal/pool.h"
#include "views/workbench/workbench.h"

namespace app {

namespace {

// The application's one pool of live terminal and chat views, shared by every window's pages. It
// belongs to the application (not the thread), so an application's views never outlive it there.
struct SharedPool {
  // Held by shared_ptr so that copies of this struct, and the workbench panes handed the pool,
  // refer to the same views.
  std::shared_ptr<views::TerminalPool> pool = std::make_shared<views::TerminalPool>();
};
std::shared_ptr<views::TerminalPool> shared_pool(gui::App& app) {
  // The pool is made on first use. The check matters: setting the global again would put a fresh,
  // empty pool in place of the one whose terminals and chats are live.
  if (!app.has_global<SharedPool>()) app.set_global(SharedPool{});
  return app.global<SharedPool>().pool;
}

std::vector<views::workbench::SpaceCrumb> crumbs(const sidebar::Sidebar& bar, const std::string& space) {
  std::vector<views::workbench::SpaceCrumb> out;
  for (auto& [id, name] : sidebar::path_to(bar, space)) out.push_back({id, name});
  return out;
}

// The documents, groups and spaces of the document's own workspace, for the editor's breadcrumbs
// and links.
::WorkspaceDocuments workspace_documents(const sidebar::Sidebar& bar, std::string_view document_id) {
  // A local result whose parts are moved into the editor's own type. sync_page_from_sidebar builds
  // the same value again and compares it with the editor's, so a field added to the scope must be
  // filled here to reach the page.
  sidebar::documents::DocumentScope own = sidebar::documents::document_scope(bar, document_id);
  ::WorkspaceDocuments scope;
  scope.documents = std::move(own.documents);
  scope.groups = std::move(own.groups);
  scope.spaces = std::move(own.spaces);
  scope.workspace_name = std::move(own.workspace_name);
  return scope;
}

std::map<std::string, std::string> workspace_names(const sidebar::Sidebar& bar) {
  return page_data::workspace_choices(bar.workspaces);
}

// The home page's lists, copied out of the sidebar: every shown space (children too), the
// conversations, shell agents, pull requests and documents, and the spaces grouped as the sidebar
// groups them (the ungrouped ones last, under the workspace's name).
::home::HomeFeeds home_feeds(const sidebar::Sidebar& bar) {
  ::home::HomeFeeds f;
  sidebar::for_each_space(bar, [&](const api::SpaceSummary& s) { f.spaces.push_back(s); });
  f.conversations = bar.conversations;
  f.shell_agents = bar.shell_agents;
  // Without a loaded value the pull request groups stay empty; the other feeds are filled all the
  // same.
  if (const auto* pulls = bar.pull_requests.value()) f.pull_groups = *pulls;
  // The sidebar keeps documents by workspace; the home page gets them as one flat list in the same
  // order.
  for (const auto& shown : bar.documents) f.documents.insert(f.documents.end(), shown.documents.begin(), shown.documents.end());
  // Adds one picker group from a run of spaces. The outline entries are flattened into a single
  // list, and the nesting survives as the depth number on the entry.
  auto group_of = [&](std::string name, std::optional<api::IconAppearance> appearance, std::span<const api::SpaceSummary> spaces) {
    ::home::PickerGroup g;
    g.name = std::move(name);
    g.appearance = std::move(appearance);
    std::vector<sidebar::SpaceOutline> outline;
    sidebar::app_tables::append_space_outlines(bar, spaces, outline);
    for (const auto& o : outline)
      for (const auto& e : o.entries) {
        ::home::PickerSpace s;
        s.id = e.id;
        s.name = e.label;
        s.depth = e.depth;
        s.image = e.row;
        // The picker's kind is a plain number: a Brain gives 0, a Folder gives 1 and a space of
        // another kind gives 2.
        s.kind = e.kind == api::SpaceKind::Brain ? 0 : e.kind == api::SpaceKind::Folder ? 1 : 2;
        g.spaces.push_back(std::move(s));
      }
    // A group whose outline came out empty is dropped, so the picker has no heading with nothing
    // under it.
    if (!g.spaces.empty()) f.groups.push_back(std::move(g));
  };
  // For a listing the named groups go first and the ungrouped spaces last. Those take the selected
  // workspace's name, or "Spaces" when no workspace is selected or the list does not hold it yet.
  for (const api::SpaceListing* listing : sidebar::shown_listings(bar)) {
    for (const auto& g : listing->groups) group_of(g.name, g.appearance, g.spaces);
    std::string name = "Spaces";
    for (const auto& w : bar.workspaces)
      if (bar.workspace_id && w.id == *bar.workspace_id) name = w.name;
    group_of(name, std::nullopt, listing->ungrouped);
  }
  // A failed listing counts as loaded too: the waiting is over even though there are no spaces to
  // show.
  f.loaded = bar.listing.has_value() || bar.list_error.has_value();
  return f;
}

void notify_window(const std::string& text, gui::App& cx, gui::WindowId window) {
  // The window is looked up by id when the message arrives, since the sender may run long after
  // the page was built. If the lookup finds no window, the text is dropped.
  if (gui::Window* w = cx.window(window)) kit::push_notification(*w, cx, gui::SharedString(text));
}

}  // namespace

// Gives the other files of the application the pool that this file keeps to itself; navigate_to
// uses it to take views off screen.
std::shared_ptr<views::TerminalPool> terminal_pool(gui::App& app) { return shared_pool(app); }

// Shows a space's workbench, with an optional tab, pane or conversation focused. The workbench
// already on screen for the space is reused; otherwise a new one is built, given its services and
// its canvas, subscribed to, and handed to navigate_to.
void CorvexApp::open_workbench(const std::string& space, std::optional<std::string> tab, std::optional<std::string> pane,
                               std::optional<std::string> conversation, bool canvas, gui::Window& window,
                               gui::Context<CorvexApp>& cx) {
  using views::workbench::Workbench;
  // Reusing the view keeps its state, its canvas view and both subscriptions. navigate_to is not
  // run on this path, so the selection is the view's own change, and the observer set up below
  // carries it to the history and the tree when the view notifies.
  if (const auto* shown = page.as<main_page::Workbench>(); shown && shown->view.read(cx).space().id == space) {
    shown->view.update(cx, [&](Workbench& wb, gui::Context<Workbench>& c) {
      // Focusing a tab or conversation shows the pane grid, as a tab chosen on the canvas does.
      if (canvas) wb.set_canvas(true, c);
      else if (tab || conversation) wb.set_canvas(false, c);
      // The canvas request wins over a tab: with canvas true and a tab given, the canvas is opened
      // and the tab still becomes the selection. With neither a canvas, a tab nor a conversation,
      // as for a pane alone, the canvas switch above is left as it was.
      wb.set_selection(tab, pane, conversation, c);
      c.notify();
    });
    return;
  }
  // This reference into the sidebar is read for the last time when the options are built, before
  // navigate_to updates the sidebar.
  const sidebar::Sidebar& bar = sidebar.read(cx);
  std::optional<api::SpaceSummary> summary = sidebar::find_space(bar, space);
  // A space the sidebar does not list, for example because its listing has not arrived, still
  // opens with a summary that holds just the id. sync_page_from_sidebar hands over the full
  // summary once the sidebar can find the space.
  if (!summary) {
    summary.emplace();
    summary->id = space;
  }
  Workbench::Options options{api::ApiClient(connection), *summary, crumbs(bar, space), tab, pane, conversation};
  options.services.pool = shared_pool(cx.app());  // the panes draw the pool's live terminals and chats
  // Adapts the workbench's question to the application's dialog. The action is copied into the
  // dialog's callback because it runs after this call has returned.
  options.services.confirm = [](gui::Window& w, gui::App& app, views::workbench::Confirmation question,
                                std::function<void()> go) {
    dialogs::confirm(w, app, gui::SharedString(question.title), gui::SharedString(question.message),
                     gui::SharedString(question.confirm_label), [go](gui::Window&, gui::App&) { go(); });
  };
  // Loaded from the file at the time of the call, not captured now, so a change made while the
  // workbench is open is picked up.
  options.services.agent_ask = [] { return state::agent_ask::load(state::agent_ask::file_path()); };
  // The canvas switch is remembered for the space; the file is written off the main thread.
  options.services.canvas.remember = [cache = canvas_space_ids, path = canvas_path, app = &cx.app()](const std::string& id, bool open) {
    // The set in memory changes at once, so the choice is known before the background write has
    // finished. The write's result is discarded: if it fails, the switch holds for this run but
    // may not be there at the next start.
    if (open) cache->insert(id);
    else cache->erase(id);
    app->background_spawn([path, id, open] { (void)canvas_spaces::set_space_open(path, id, open); }).detach();
  };
  options.services.context_panel = context_panel::workbench_hooks(context_panels);
  options.services.closed_entries = closed_sender;
  // Must come before Workbench::make, which takes the options by move; the canvas still reads its
  // services and the API client from them. The link the other way, from canvas to workbench, is
  // made by attach once the view exists.
  auto canvas_view = canvas::WorkbenchCanvas::install(options.services.canvas, options.api, *summary, cx.app(), closed_sender);
  auto view = Workbench::make(cx.app(), std::move(options));
  canvas_view->attach(view);
  // The root holds the canvas of the latest workbench built; assigning here lets go of the handle
  // to the previous one.
  workbench_canvas = canvas_view;
  // Two channels lead back from the view. This one delivers its explicit events, which
  // on_workbench_event answers; the observer below runs on the view's plain notifications. Both
  // find the window by id on arrival and skip the window's work when it is gone.
  gui::Subscription events = cx.subscribe(view, [](CorvexApp& me, gui::Entity<Workbench>&,
                                                   const views::workbench::WorkbenchEvent& e, gui::Context<CorvexApp>& c) {
    if (gui::Window* w = c.app().window(me.window_id)) me.on_workbench_event(e, *w, c);
  });
  // Runs when the workbench notifies, which may be often. record_history can be called each time
  // because it returns early while a page is deferred or a space is waiting to open, and writes
  // the session just when the page or the tab has changed.
  gui::Subscription changes = cx.observe(view, [](CorvexApp& me, gui::Entity<Workbench>&, gui::Context<CorvexApp>& c) {
    if (gui::Window* w = c.app().window(me.window_id)) me.record_history(*w, c);
    context_panel::sync(me, c);
    // The tree marks the tab and pane the workbench shows (none while its canvas is open).
    if (const auto* wb = me.page.as<main_page::Workbench>()) {
      // The tab and pane are copied out of the view here, so the sidebar update below owns what it
      // is given and does not read the view again.
      const Workbench& b = wb->view.read(c);
      std::optional<std::string> tab = b.canvas_shown() ? std::nullopt : b.active_tab();
      std::optional<std::string> pane = b.canvas_shown() ? std::nullopt : b.focused_pane();
      me.sidebar.update(c, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& sc) {
        sidebar::set_active_tab(s, std::move(tab), std::move(pane), sc);
      });
    }
  });
  // The details panel as the layout keeps it: its open flag and its width within 264..560.
  const app_reactions::DetailsLayout details = app_reactions::workbench_details(layout);
  // The details panel and the canvas are set before navigate_to, so the page has its layout when
  // it is first shown.
  view.update(cx, [&](Workbench& wb, gui::Context<Workbench>& c) { wb.set_details(details.open, details.width, c); });
  if (canvas) view.update(cx, [](Workbench& wb, gui::Context<Workbench>& c) { wb.set_canvas(true, c); });
  // navigate_to stores the event subscription together with the page and drops the ones of the
  // page leaving, so a closed workbench no longer reaches this root.
  navigate_to(main_page::Workbench{view, state::PageLocation(state::page::Space{space})}, std::move(events), window, cx);
  // Has to follow navigate_to, which resets extra_page_subscription; stored earlier, the observer
  // would be dropped at once and tab changes would no longer reach the history or the tree.
  extra_page_subscription = std::move(changes);
}

// Answers what a workbench cannot do by itself. The branch is chosen at compile time by the
// event's type, and an event type without a branch here is ignored.
void CorvexApp::on_workbench_event(const views::workbench::WorkbenchEvent& event, gui::Window& window,
                                   gui::Context<CorvexApp>& cx) {
  namespace ev = views::workbench::event;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::Changed>) {
          // Bumps the topic first, then reloads this window's own sidebar.
          changes::bump(changes::ChangeTopic::Workspaces);
          reload_sidebar(cx);
        } else if constexpr (std::is_same_v<E, ev::OpenDocument>) {
          open_item(state::page::Document{e.id}, window, cx);
        } else if constexpr (std::is_same_v<E, ev::OpenSpace>) {
          open_item(state::page::Space{e.id}, window, cx);
        } else if constexpr (std::is_same_v<E, ev::DetailsOpen>) {
          bool open = e.open;
          // std::exchange stores the new flag and returns the old one, so the lambda reports
          // whether anything changed: true over false gives true, true over true gives false. The
          // width below is handled the same way.
          update_layout([open](state::ClientLayout& l) { return std::exchange(l.details_open, open) != open; }, cx);
        } else if constexpr (std::is_same_v<E, ev::DetailsWidth>) {
          // A width that is not custom is stored as no value, not as its current number, so the
          // layout records that the user has chosen none.
          std::optional<float> width = e.custom ? std::optional<float>(e.width) : std::nullopt;
          update_layout([width](state::ClientLayout& l) { return std::exchange(l.details_width, width) != width; }, cx);
        }
      },
      event);
}

// Passes a data change on to the tabs of the workbench shown. With another page on screen it does
// nothing.
void CorvexApp::on_data_changed(gui::Context<CorvexApp>& cx) {
  if (const auto* wb = page.as<main_page::Workbench>())
    wb->view.update(cx, [](views::workbench::Workbench& w, gui::Context<views::workbench::Workbench>&) { w.wake_tabs(); });
}

// Shows one free terminal by id. A free terminal page already on screen is switched over instead
// of being built anew.
void CorvexApp::show_free_terminal(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx) {
  using views::FreeTerminalPage;
  state::PageLocation shown = state::page::FreeTerminal{id};
  // The pointer is not const here because the page's recorded location is changed along with its
  // view.
  if (auto* current = std::get_if<main_page::FreeTerminal>(&page)) {
    current->view.update(cx, [&](FreeTerminalPage& p, gui::Context<FreeTerminalPage>& c) { p.show(id, c); });
    current->shown = shown;
    // navigate_to is not run when the page is reused, so the parts of its work that matter here
    // are done by hand: the page's location, the sidebar's open target and the redraw. Left out,
    // the tree would go on marking the previous terminal.
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      s.open_target = shown;
      c.notify();
    });
    cx.notify();
    return;
  }
  auto view = FreeTerminalPage::create(cx.app(), api::ApiClient(connection), id);
  gui::Subscription sub = cx.subscribe(view, [](CorvexApp& me, gui::Entity<FreeTerminalPage>&, const views::FreeTerminalEvent& e,
                                                gui::Context<CorvexApp>& c) {
    if (gui::Window* w = c.app().window(me.window_id)) me.on_free_terminal_event(e, *w, c);
  });
  navigate_to(main_page::FreeTerminal{view, shown}, std::move(sub), window, cx);
  // Comes after navigate_to because it works on the page now shown. It gives the new page the
  // folders of the spaces, which its constructor call did not include.
  sync_page_from_sidebar(cx);
}

void CorvexApp::on_free_terminal_event(const views::FreeTerminalEvent& event, gui::Window& window,
                                       gui::Context<CorvexApp>& cx) {
  using E = views::FreeTerminalEvent;
  // The page reports which terminal it shows now. Its recorded location and the sidebar's target
  // follow, so that history and tree agree with the screen; no id means there is none to show, and
  // the home page opens instead.
  if (const auto* showing = std::get_if<E::Showing>(&event.v)) {
    if (!showing->id) return open_item(state::page::Home{}, window, cx);
    state::PageLocation shown = state::page::FreeTerminal{*showing->id};
    if (auto* current = std::get_if<main_page::FreeTerminal>(&page)) current->shown = shown;
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) {
      s.open_target = shown;
      c.notify();
    });
  } else if (const auto* make = std::get_if<E::MakeSpace>(&event.v)) {
    // Making a space from a terminal and closing one are the sidebar's actions; the page just
    // names the terminal.
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::make_terminal_space(s, make->id, window, c); });
  } else if (const auto* close = std::get_if<E::Close>(&event.v)) {
    sidebar.update(cx, [&](sidebar::Sidebar& s, gui::Context<sidebar::Sidebar>& c) { sidebar::close_terminal(s, close->terminal, window, c); });
  }
}

// Opens a document file by path, with the workspace, the file tree and the workspace names taken
// from the sidebar as they are now. A new view is built even when the same path is already shown.
void CorvexApp::show_document_file(const std::string& path, gui::Window& window, gui::Context<CorvexApp>& cx) {
  const sidebar::Sidebar& bar = sidebar.read(cx);
  auto view = ::DocumentPage::make(cx.app(), std::make_shared<const api::ApiClient>(connection), bar.workspace_id,
                                        path, bar.vault_tree, workspace_names(bar));
  navigate_to(main_page::Document{view, state::PageLocation(state::page::Doc{path})}, subscribe_requests(view, cx), window, cx);
}

void CorvexApp::show_editor(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx) {
  // The scope is found from the document's id, not from the workspace selected in the sidebar, so
  // a document of another workspace gets its own breadcrumbs and links. Later changes come through
  // sync_page_from_sidebar.
  auto view = ::EditorPage::make(cx.app(), std::make_shared<const api::ApiClient>(connection), id,
                                      workspace_documents(sidebar.read(cx), id));
  navigate_to(main_page::Editor{view, state::PageLocation(state::page::Document{id})}, subscribe_requests(view, cx), window, cx);
}

void CorvexApp::show_studio_conversation(const std::string& id, gui::Window& window, gui::Context<CorvexApp>& cx) {
  using views::StudioConversationPage;
  // An empty id stands for a page without a conversation yet. Because it becomes no value, asking
  // for an empty id while such a page is shown also matches below and leaves that page alone.
  std::optional<std::string> conversation = id.empty() ? std::nullopt : std::optional<std::string>(id);
  // The conversation already shown stays as it is: its chat, its pages and what it is saving.
  if (const auto* shown = page.as<main_page::StudioConversation>(); shown && shown->view.read(cx).conversation_id == conversation)
    return;
  views::StudioHooks hooks;
  // The hooks outlive this call, so they capture the window's id and a copy of the client by value
  // instead of references to this object's members.
  gui::WindowId window_of = window_id;
  api::ApiClient client(connection);
  // The chat of a conversation is one view for the whole program, kept in the pool.
  hooks.chat_view = [client, window_of](const std::string& conversation_id, gui::App& app) -> std::optional<gui::AnyView> {
    // The prefix marks the pool entry as a chat: conversation "c7" is kept under "chat:c7".
    std::string key = "chat:" + conversation_id;
    std::shared_ptr<views::TerminalPool> pool = shared_pool(app);
    std::optional<gui::AnyView> shown;
    // The view is copied out of the entry at once, so the pointer is not used after the pool is
    // changed below. An entry that is not a chat counts as none, and a chat view is then added
    // under the key.
    if (const views::PooledView* held = pool->get(key))
      if (const auto* chat = std::get_if<views::PooledView::Chat>(&held->v)) shown = chat->view;
    if (!shown) {
      auto chat = chat::ChatView::make(app, client, conversation_id, std::nullopt,
                                       [window_of](const std::string& text, gui::App& a) { notify_window(text, a, window_of); });
      shown = gui::AnyView(chat);
      // Added before the sync below, so that the key named there is already in the pool.
      pool->add(key, views::PooledView{views::PooledView::Chat{*shown}});
    }
    // The page's chat is the pool's one view on screen: the most recent, never the one let go.
    pool->sync({key}, app);
    return shown;
  };
  hooks.forget_view = [](const std::string& key, gui::App& app) { shared_pool(app)->remove(key); };
  hooks.notify = [window_of](const std::string& text, gui::App& app) { notify_window(text, app, window_of); };
  // The root holds the page and the page holds this hook, so the way back is a weak handle; a
  // strong one would make a cycle that keeps them all alive.
  hooks.open_dashboard = [self = cx.weak_entity()](const std::string& dashboard, gui::Window&, gui::App& app) {
    update_in_window(self, app, [&](CorvexApp& me, gui::Window& w, gui::Context<CorvexApp>& c) {
      me.open_item(state::page::Dashboard{dashboard}, w, c);
      // record_history reads the page as it stands, so it has to follow open_item. If open_item
      // left a page deferred, nothing is recorded here.
      me.record_history(w, c);
    });
  };
  hooks.open_page = [client](const std::string& conversation_id, const api::ConversationPage& page, gui::Window& w, gui::App& app) {
    dashboard::open_conversation_page(client, conversation_id, page.path, page.name, w, app);
  };
  auto view = StudioConversationPage::make(cx.app(), client, conversation, std::move(hooks));
  // Gives the page its summary right away when the sidebar lists the conversation. Otherwise it
  // starts without one, and sync_page_from_sidebar fills it in later.
  if (conversation)
    for (const auto& c : sidebar.read(cx).conversations)
      if (c.id == *conversation) {
        // Copied, so that the page update does not work on an element inside the sidebar's list.
        api::ConversationSummary summary = c;
        view.update(cx, [&](StudioConversationPage& p, gui::Context<StudioConversationPage>& pc) { p.set_summary(summary, pc); });
        break;
      }
  // No subscription is passed: this page calls back through the hooks above instead of sending
  // events.
  navigate_to(main_page::StudioConversation{view, state::PageLocation(state::page::Conversation{id})}, std::nullopt, window, cx);
  // Must follow navigate_to to see the new page. A page without a conversation, or one the sidebar
  // does not list, has no saved form and so leaves no record.
  record_history(window, cx);
}

// Hands the sidebar's current data to the page on screen. One branch runs, chosen by the page's
// type; a page without a branch, such as the graph, is left alone. The branches gather copies from
// the sidebar first and then update the view with them, so a page keeps no reference into the
// sidebar's lists. It may be called repeatedly.
void CorvexApp::sync_page_from_sidebar(gui::Context<CorvexApp>& cx) {
  const sidebar::Sidebar& bar = sidebar.read(cx);
  if (const auto* settings = page.as<main_page::Settings>()) {
    // The workspace settings page takes its workspace from the sidebar's list.
    bool loaded = !bar.workspaces.empty() || bar.listing || bar.list_error;
    std::vector<api::WorkspaceSummary> workspaces = bar.workspaces;
    sidebar::RowHandle picture = sidebar::workspace_row_state(bar, settings->view.read(cx).workspace_id);
    settings->view.update(cx, [&](settings_page::SettingsPage& p, gui::Context<settings_page::SettingsPage>& c) {
      p.set_workspaces(workspaces, loaded, c, std::move(picture));
    });
  } else if (const auto* wb = page.as<main_page::Workbench>()) {
    using views::workbench::Workbench;
    std::string space = wb->view.read(cx).space().id;
    // Stays empty when the sidebar does not list the space; the workbench is told so instead of
    // being skipped.
    std::optional<api::SpaceSummary> summary = sidebar::find_space(bar, space);
    std::vector<api::ConversationSummary> conversations;
    for (const auto& c : bar.conversations)
      if (c.space_id == space) conversations.push_back(c);
    // The shell agents are passed unfiltered, unlike the conversations above, which are narrowed
    // to this space.
    std::vector<api::ShellAgent> agents = bar.shell_agents;
    auto linked = sidebar::documents::linked_to_space(bar, space);
    wb->view.update(cx, [&](Workbench& w, gui::Context<Workbench>& c) {
      w.apply_space_data(std::move(summary), conversations, agents, std::move(linked), c);
    });
  } else if (const auto* pipeline = page.as<main_page::Pipeline>()) {
    views::PipelinePage::Conversations titles;
    attention::insert_conversation_titles(bar.conversations, titles);
    pipeline->view.update(cx, [&](views::PipelinePage& p, gui::Context<views::PipelinePage>& c) { p.set_conversations(std::move(titles), c); });
  } else if (const auto* editor = page.as<main_page::Editor>()) {
    auto scope = workspace_documents(bar, editor->view.read(cx).id());
    // The editor is updated just when its scope differs, so a sidebar refresh that leaves the
    // documents alone does not disturb it.
    if (!(editor->view.read(cx).scope() == scope))
      editor->view.update(cx, [&](::EditorPage& p, gui::Context<::EditorPage>& c) { p.set_scope(std::move(scope), c); });
  } else if (const auto* studio = page.as<main_page::StudioConversation>()) {
    // Its summary from the sidebar's conversations, and the workspace's dashboards (none until loaded).
    std::optional<api::ConversationSummary> summary;
    // A page without a conversation, or with one no longer listed, gets an empty summary, which
    // replaces the one it had.
    if (const auto& id = studio->view.read(cx).conversation_id)
      for (const auto& c : bar.conversations)
        if (c.id == *id) summary = c;
    std::vector<api::Dashboard> dashboards = bar.studio.dashboards.value_or(std::vector<api::Dashboard>{});
    studio->view.update(cx, [&](views::StudioConversationPage& p, gui::Context<views::StudioConversationPage>& pc) {
      p.set_summary(summary, pc);
      p.set_dashboards(std::move(dashboards), pc);
    });
  } else if (const auto* doc = page.as<main_page::Document>()) {
    auto tree = bar.vault_tree;
    doc->view.update(cx, [&](::DocumentPage& p, gui::Context<::DocumentPage>& c) { p.set_tree(std::move(tree), c); });
  } else if (const auto* home_page = page.as<main_page::Home>()) {
    ::home::HomeFeeds feeds = home_feeds(bar);
    home_page->view.update(cx, [&](::home::HomePage& p, gui::Context<::home::HomePage>& c) { p.set_feeds(std::move(feeds), c); });
  } else if (const auto* overview = page.as<main_page::SpaceOverview>()) {
    using views::pages::overview::SpaceOverviewPage;
    std::optional<api::SpaceSummary> summary = sidebar::find_space(bar, overview->view.read(cx).space_id);
    // Passed along with the summary so the page can tell a space that is missing from one whose
    // listing has not arrived. A listing error counts as loaded here as well.
    const bool loaded = bar.listing.has_value() || bar.list_error.has_value() || !bar.workspace_listings.empty();
    // The embedded agents listing: the space and its worktrees, their agents, the space's title.
    if (const auto& embedded = overview->view.read(cx).listing; embedded && summary)
      if (auto view = embedded->downcast<listing::ListingPage>()) {
        // The listing is held as an untyped view, so it is fed just when it really is a
        // ListingPage. Conversations and agents are kept if their space is among the ids: for a
        // space "a" with a worktree "b", an agent in "b" is included and one in "c" is not.
        listing::Feeds feeds;
        const std::vector<std::string> ids = codebase_graph::space_ids(*summary);
        auto listed = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
        for (const api::SpaceSummary* s : summary->descendants()) feeds.spaces.push_back(*s);
        for (const auto& c : bar.conversations)
          if (listed(c.space_id)) feeds.conversations.push_back(c);
        feeds.conversations_error = bar.conversations_error;
        for (const auto& a : bar.shell_agents)
          if (listed(a.space_id)) feeds.shell_agents.push_back(a);
        feeds.scope_title = summary->name;
        const std::string name = summary->name;
        view->update(cx, [&](listing::ListingPage& p, gui::Context<listing::ListingPage>& c) {
          p.embedded_texts = std::make_pair("No agent is running in " + name + " or its worktrees.",
                                            "No agent has run in " + name + " or its worktrees yet.");
          p.set_feeds(std::move(feeds), c);
        });
      }
    // The agent canvas: a space card per space (the space and its worktrees) with its tabs' cards
    // under it; empty lists without a space record.
    if (const auto& embedded = overview->view.read(cx).canvas)
      if (auto view = embedded->downcast<canvas::AgentCanvas>()) {
        // Without a summary these lists stay empty but are still handed over below, so the canvas
        // loses cards it showed before.
        std::vector<canvas::CanvasCard> cards;
        std::vector<api::ConversationSummary> conversations;
        std::vector<api::ShellAgent> agents;
        std::vector<api::TabSummary> tabs;  // the cards' tabs, for the tab entries of their menus
        if (summary) {
          const std::vector<std::string> ids = codebase_graph::space_ids(*summary);
          auto listed = [&](const std::string& id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
          for (const auto& c : bar.conversations)
            if (listed(c.space_id)) conversations.push_back(c);
          for (const auto& a : bar.shell_agents)
            if (listed(a.space_id)) agents.push_back(a);
          for (const api::SpaceSummary* s : summary->descendants()) {
            // A card is joined with the conversations of its own space, not with those of the
            // whole family, so an agent in a worktree appears under that worktree's card.
            std::vector<api::ConversationSummary> mine;
            for (const auto& c : conversations)
              if (c.space_id == s->id) mine.push_back(c);
            cards.push_back(canvas::sync_with_tabs(canvas::source_of(*s), s->tabs, mine));
            tabs.insert(tabs.end(), s->tabs.begin(), s->tabs.end());
          }
        }
        // The three lists are moved in and must not be read afterwards. The tabs are not part of
        // the preparation and are attached to its result.
        canvas::PreparedItems prepared = canvas::prepare_items(std::move(cards), std::move(conversations), std::move(agents));
        prepared.tabs = std::move(tabs);
        view->update(cx, [&](canvas::AgentCanvas& c, gui::Context<canvas::AgentCanvas>& cc) {
          // Compared before the call because the items are moved into it. take_items runs even
          // when nothing differs, since the tabs or other data that come with the items may still
          // have changed.
          const bool differs = prepared.items != c.items();
          c.take_items(std::move(prepared), differs, cc);
        });
      }
    // The codebase graph, once made, learns the space's name and what its agents wrote.
    if (const auto& graph = overview->view.read(cx).graph; graph && summary)
      if (auto view = graph->downcast<CodebaseGraphView>()) {
        // The same set of spaces limits both the list of writes and their total, so the two
        // figures describe the same agents.
        const std::vector<std::string> ids = codebase_graph::space_ids(*summary);
        auto writes = codebase_graph::agent_writes(bar.conversations, ids);
        const std::uint64_t total = codebase_graph::written_total(bar.conversations, ids);
        view->update(cx, [&](CodebaseGraphView& g, gui::Context<CodebaseGraphView>& c) {
          g.owner_update(summary->name, std::move(writes), total, c);
        });
      }
    // Has to stay last in this branch: the summary is moved into the page here, and the listing,
    // canvas and graph steps above still read it.
    overview->view.update(cx, [&](SpaceOverviewPage& p, gui::Context<SpaceOverviewPage>& c) { p.set_space(std::move(summary), loaded, c); });
  } else if (const auto* dashboard = page.as<main_page::Dashboard>()) {
    using views::pages::dashboard::DashboardPage;
    // Live while the sidebar lists the dashboard's conversation and it has not finished.
    bool live = false;
    // A dashboard without a record or a conversation id is not live, nor is one whose conversation
    // the sidebar no longer lists; the flag then keeps its false start value.
    if (const auto& record = dashboard->view.read(cx).dashboard; record && record->conversation_id)
      for (const auto& c : bar.conversations)
        if (c.id == *record->conversation_id) live = !c.ended && !c.finished_at;
    dashboard->view.update(cx, [&](DashboardPage& p, gui::Context<DashboardPage>& c) { p.set_conversation_live(live, c); });
  } else if (const auto* issue_page = page.as<main_page::Issue>()) {
    // The issues, documents and spaces of the workspace shown, for the page's crumb and links.
    std::vector<api::IssueEntry> list;
    // With no workspace selected the filter lets the issues of all workspaces through. The
    // documents below follow the same rule; the spaces come from the sidebar's own walk and are
    // not filtered here.
    if (bar.issues)
      for (const auto& shown : *bar.issues)
        if (!bar.workspace_id || shown.workspace_id == *bar.workspace_id) list.insert(list.end(), shown.issues.begin(), shown.issues.end());
    std::vector<api::DocumentEntry> documents;
    for (const auto& shown : bar.documents)
      if (!bar.workspace_id || shown.workspace_id == *bar.workspace_id)
        documents.insert(documents.end(), shown.documents.begin(), shown.documents.end());
    std::vector<api::SpaceSummary> spaces;
    sidebar::for_each_space(bar, [&](const api::SpaceSummary& s) { spaces.push_back(s); });
    issue_page->view.update(cx, [&](::IssuePage& p, gui::Context<::IssuePage>& c) {
      p.set_workspace_data(std::move(list), std::move(documents), std::move(spaces), c);
    });
  } else if (const auto* issues = page.as<main_page::Issues>()) {
    // The shown workspaces' issues, their names and spaces; the views kept under the workspace key.
    std::vector<std::string> ids;
    // The ids decide which issues are shown. If neither all workspaces nor a single one is
    // selected, the list stays empty and so does the page.
    if (bar.all_workspaces) {
      for (const auto& w : bar.workspaces) ids.push_back(w.id);
    } else if (bar.workspace_id) {
      ids.push_back(*bar.workspace_id);
    }
    std::vector<api::IssueEntry> list;
    if (bar.issues)
      for (const auto& shown : *bar.issues)
        if (std::find(ids.begin(), ids.end(), shown.workspace_id) != ids.end())
          list.insert(list.end(), shown.issues.begin(), shown.issues.end());
    std::vector<std::pair<std::string, std::string>> space_list;
    sidebar::for_each_space(bar, [&](const api::SpaceSummary& s) { space_list.emplace_back(s.id, s.name); });
    // No value until the workspace list has arrived, so the page can tell unknown names from an
    // empty map.
    std::optional<std::map<std::string, std::string>> names;
    if (!bar.workspaces.empty()) names = workspace_names(bar);
    std::optional<std::string> key = sidebar_workspace_key(bar);
    std::optional<state::IssueViewsState> store;
    if (key) {
      // A workspace with no stored views gets a default state, not none, so switching from a
      // workspace with saved views does not leave those on the page.
      auto it = session.issue_views.find(*key);
      store = it != session.issue_views.end() ? it->second : state::IssueViewsState{};
    }
    bool loaded = bar.issues.has_value();
    issues->view.update(cx, [&](::IssuesPage& p, gui::Context<::IssuesPage>& c) {
      // The store is filled whenever there is a key, so it can be dereferenced under this check.
      if (key) p.restore_views(*key, *store, c);
      // Loaded issues win over an error: if a refresh fails after a first success, the page keeps
      // its data, and the error is passed on just while there is none.
      if (loaded) p.set_data(std::move(list), std::move(names), std::move(space_list), std::move(ids), c);
      else p.set_load_error(bar.issues_error, c);
    });
  } else if (const auto* list = page.as<main_page::Listing>()) {
    listing::Feeds feeds = listing::feeds_from_sidebar(bar);
    std::optional<listing::RunningFeed> running;
    // Made from the feeds, so it has to be built before they are moved into the page below. Just
    // the processes listing needs it; for other kinds it stays empty and set_running is skipped.
    if (list->view.read(cx).kind == listing::ListingKind::Processes) running = listing::running_from_sidebar(bar, feeds);
    list->view.update(cx, [&](listing::ListingPage& p, gui::Context<listing::ListingPage>& c) {
      if (running) p.set_running(std::move(*running), c);
      p.set_feeds(std::move(feeds), c);
    });
  } else if (const auto* terminal = page.as<main_page::FreeTerminal>()) {
    std::vector<std::string> folders;
    // Collects the folder paths of the spaces the sidebar walks, whatever their workspace.
    sidebar::for_each_space(bar, [&](const api::SpaceSummary& s) { folders.push_back(s.path); });
    terminal->view.update(cx, [&](views::FreeTerminalPage& p, gui::Context<views::FreeTerminalPage>& c) {
      p.set_space_folders(std::move(folders), c);
    });
  }
}

}  // namespace app
