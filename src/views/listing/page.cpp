#include "views/listing/page.h"

#include <unordered_set>

#include "state/agent_status.h"
#include "state/canvas/model.h"
#include "state/changes.h"
#include "gui/image/image_decoder.h"
#include "views/board/agents_kanban.h"
#include "views/canvas/agent_canvas.h"
#include "views/markdown/fetch.h"
#include "views/sidebar/agents_section.h"
#include "views/ui/page_header.h"

namespace listing {

namespace {

std::string_view placeholder(ListingKind kind) {
  switch (kind) {
    case ListingKind::Agents: return "Search name, branch, space, action\u2026";
    case ListingKind::PullRequests: return "Search title, number, branch\u2026";
    default: return "Search name, command, port\u2026";
  }
}

std::string& query_of(ListingPage& p) {
  if (p.kind == ListingKind::Agents) return p.agent_filter.query;
  if (p.kind == ListingKind::PullRequests) return p.pull_filter.query;
  return p.process_filter.query;
}

std::string section_key(AgentState s) { return std::string("agents.") + kStateWords[static_cast<int>(s)]; }

}  // namespace

gui::Entity<ListingPage> ListingPage::make(gui::App& app, Setup setup) {
  return app.new_entity<ListingPage>([&](gui::Context<ListingPage>& cx) {
    ListingPage p;
    p.kind = setup.kind;
    p.folder_id = std::move(setup.folder_id);
    p.embedded_texts = std::move(setup.embedded_texts);
    p.sections = state::KeyedFile::open(cx.app(), setup.sections_path);
    if (setup.agents_view_path) {
      p.history = agents_view::load(cx.app(), *setup.agents_view_path).history;
      p.agents_view_path = std::move(setup.agents_view_path);
    }
    p.client = std::move(setup.client);
    p.closed_entries = std::move(setup.closed_entries);
    if (setup.force_view) {
      p.view_mode = *setup.force_view;
      agents_view::set_view(cx.app(), agents_view::path(), *setup.force_view);
    } else if (p.agents_view_path && p.kind == ListingKind::Agents) {
      auto v = agents_view::load(cx.app(), agents_view::path()).view;
      p.view_mode = v == agents_view::AgentsView::Graph ? agents_view::AgentsView::List : v;
    }
    if (setup.filters_path) {
      p.filters_store = listing_filters::Store::open(cx.app(), *setup.filters_path);
      const ListingFilters& f = p.filters_store->filters();
      if (p.kind == ListingKind::Agents) p.agent_filter = f.agents;
      else if (p.kind == ListingKind::PullRequests) p.pull_filter = f.pulls;
      else p.process_filter = f.processes;
      p.filters_path = std::move(setup.filters_path);
      auto input = ui::search_input(cx.app(), gui::SharedString(std::string(placeholder(p.kind))));
      std::string query = query_of(p);
      input.update(cx.app(), [&](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text(query, ec); });
      p.search_sub = cx.subscribe(input, [](ListingPage& me, gui::Entity<kit::TextEditor>&, const kit::EditorEvent& e,
                                            gui::Context<ListingPage>& c) {
        if (e.kind == kit::EditorEvent::Kind::Change) me.query_edited(c);
      });
      p.search = input;
    }
    if (setup.canvas && p.kind == ListingKind::Agents) {
      canvas::AgentCanvas::Options o;
      o.api = p.client;
      o.key = "listing.agents";
      o.title = "Agents";
      p.canvas = canvas::AgentCanvas::make(cx.app(), std::move(o));
      // A card opened on the canvas opens its agent; a change made there reloads the lists.
      p.canvas_sub = cx.subscribe(*p.canvas, [](ListingPage&, gui::Entity<canvas::AgentCanvas>&, const canvas::CanvasEvent& e,
                                                gui::Context<ListingPage>& c) {
        if (const auto* open = std::get_if<canvas::event::Open>(&e))
          c.emit(app::PageRequest(app::page_request::Reveal{open->space, open->tab, open->pane, open->conversation}));
        else
          c.emit(app::PageRequest(app::page_request::RefreshSidebar{}));
      });
      if (p.client) {
        p.kanban = board::AgentsKanban::make(cx.app(), *p.client);
        // The board's requests (open an issue or an agent, start one, a saved move) go on to the root.
        p.kanban_sub = cx.subscribe(*p.kanban, [](ListingPage&, gui::Entity<board::AgentsKanban>&, const app::PageRequest& r,
                                                  gui::Context<ListingPage>& c) { c.emit(app::PageRequest(r)); });
      }
    }
    p.derive_rows();
    p.order_pull_rows();
    if (p.history && p.kind == ListingKind::Agents) p.load_history(cx);
    if (p.kind == ListingKind::Processes && p.client) p.attach_runners(*p.client, cx);
    return p;
  });
}

void ListingPage::query_edited(gui::Context<ListingPage>& cx) {
  if (!search) return;
  std::string text = search->read(cx).text();
  if (text == query_of(*this)) return;
  change_filters([&](ListingPage& p) { query_of(p) = text; }, cx);
}

// ---- feeds

std::vector<const api::ConversationSummary*> ListingPage::agent_conversations() const {
  std::unordered_set<std::string> spaces;
  for (const auto& s : feeds.spaces) spaces.insert(s.id);
  std::vector<const api::ConversationSummary*> out;
  if (spaces.empty()) return out;
  std::unordered_set<std::string> live;
  for (const auto& c : feeds.conversations) {
    live.insert(c.id);
    if (spaces.count(c.space_id)) out.push_back(&c);
  }
  if (history)
    for (const auto& c : archived_conversations)
      if (!live.count(c.id) && spaces.count(c.space_id)) out.push_back(&c);
  std::stable_sort(out.begin(), out.end(), [](const auto* a, const auto* b) { return a->last_activity_at > b->last_activity_at; });
  return out;
}

void ListingPage::set_feeds(Feeds next, gui::Context<ListingPage>& cx) {
  bool reload = false;
  if (history && !feeds.conversations.empty()) {
    std::unordered_set<std::string> now;
    for (const auto& c : next.conversations) now.insert(c.id);
    for (const auto& c : feeds.conversations)
      if (!now.count(c.id)) reload = true;
  }
  if (feeds.workspace_names.has_value() != next.workspace_names.has_value()) sort.direction = SortDirection::None;
  feeds = std::move(next);
  if (reload) load_history(cx);
  feed_canvas(cx);
  feed_kanban(cx);
  rebuild_agents(cx);
  if (kind == ListingKind::PullRequests) {
    fetch_avatars(cx);
    std::unordered_map<std::string, std::string> labels;
    for (const auto& s : feeds.spaces) labels[s.id] = s.git ? s.git->repo_name : s.name;
    bool shown = workspaces_shown();
    auto workspace = [this](const std::string& space) -> std::optional<std::pair<std::string, std::string>> {
      auto w = feeds.workspace_of_space.find(space);
      if (w == feeds.workspace_of_space.end() || !feeds.workspace_names) return std::nullopt;
      auto n = feeds.workspace_names->find(w->second);
      if (n == feeds.workspace_names->end()) return std::nullopt;
      return std::pair{w->second, n->second};
    };
    auto rows = build_pull_rows(feeds.pull_request_groups, labels, workspace, shown);
    if (rows != pull_rows) {
      pull_rows = std::move(rows);
      any_mine = false;
      for (const auto& g : feeds.pull_request_groups)
        for (const auto& pr : g.pull_requests) any_mine = any_mine || pr.mine || pr.review_requested;
      repository_options.clear();
      author_options.clear();
      std::unordered_set<std::string> seen_repo, seen_author;
      for (const auto& r : pull_rows) {
        if (seen_repo.insert(r.space_id).second) repository_options.push_back({r.space_id, r.repository});
        if (r.author && seen_author.insert(*r.author).second) author_options.push_back(*r.author);
      }
      order_pull_rows();
    }
  }
  cx.notify();
}

void ListingPage::set_running(RunningFeed feed, gui::Context<ListingPage>& cx) {
  bool same = running.state.index() == feed.state.index() && running.running_count == feed.running_count &&
              running.host == feed.host;
  if (same) {
    if (const auto* listing = std::get_if<api::RunningListing>(&feed.state)) same = *listing == std::get<api::RunningListing>(running.state);
    else if (const auto* error = std::get_if<std::string>(&feed.state)) same = *error == std::get<std::string>(running.state);
  }
  if (const auto* listing = std::get_if<api::RunningListing>(&feed.state)) process_list = process_rows::rows(*listing, feed.show_own, feed.tops);
  else process_list.clear();
  running = std::move(feed);
  if (!same) cx.notify();
}

void ListingPage::fetch_avatars(gui::Context<ListingPage>& cx) {
  std::vector<std::string> wanted;
  for (const auto& g : feeds.pull_request_groups)
    for (const auto& pr : g.pull_requests)
      if (pr.author_avatar_url && avatars.emplace(*pr.author_avatar_url, nullptr).second) wanted.push_back(*pr.author_avatar_url);
  for (const auto& url : wanted) {
    // Each address once per page: at most 1 MiB, 10 seconds, and only what decodes as a picture.
    cx.spawn([url](gui::WeakEntity<ListingPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto task = acx.background_spawn([url]() -> std::shared_ptr<const gui::RenderImage> {
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return nullptr;
        auto bytes = forge_text::fetch_web_image(url, 1'048'576, std::chrono::seconds(10));
        if (!bytes.ok()) return nullptr;
        const std::string& b = bytes.value();
        auto image = gui::decode_image(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()));
        return image.ok() ? image.value() : nullptr;
      });
      auto image = co_await std::move(task);
      self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& c) {
        me.avatars[url] = image;
        c.notify();
      });
    }).detach();
  }
}

void ListingPage::rebuild_agents(gui::Context<ListingPage>& cx) {
  if (kind != ListingKind::Agents) return;
  agent_scope.reset();
  std::unordered_set<std::string> space_ids;
  for (const auto& s : feeds.spaces) space_ids.insert(s.id);
  auto conversations = agent_conversations();
  std::vector<const api::ShellAgent*> shells;
  std::vector<std::string> titles;
  for (const auto& a : feeds.shell_agents)
    if (space_ids.count(a.space_id)) {
      shells.push_back(&a);
      titles.push_back(shell_title(a, sidebar::agents::shell_agent_label(a)));
    }
  OrderInputs inputs = agent_order_inputs(conversations, shells, titles, feeds.spaces);
  auto rows = agent_order::order(inputs.items, agent_order_keys, true);
  std::vector<AgentOrderItem> list = agent_order_items(rows, inputs);
  agent_order_keys = agent_order::remembered_order(rows, inputs.items);
  std::vector<std::string> keys;
  for (const auto& i : list) keys.push_back(i.id);

  std::vector<std::pair<std::string, std::uint8_t>> fresh;
  if (!known_agent_keys.empty()) {
    std::unordered_set<std::string> known(known_agent_keys.begin(), known_agent_keys.end());
    for (const auto& i : list)
      if (!known.count(i.id)) fresh.emplace_back(i.id, i.state == AgentState::NeedsYou ? 1 : 0);
  }
  known_agent_keys = keys;
  std::vector<std::pair<std::string, float>> moved;
  bool filtered = filters_path && agent_filter_active(effective_agent_filter());
  if (!filtered && sort.direction == SortDirection::None) {
    auto folded = [this](AgentState s) { return section_folded(s); };
    moved = moved_rows(row_offsets(agent_order_list, folded), row_offsets(list, folded));
  }
  agent_order_list = std::move(list);
  derive_rows();
  row_motion::track(row_motion, fresh, moved, cx.app().now());
  if (row_motion::next_deadline(row_motion)) start_motion_ticker(cx);
}

void ListingPage::start_motion_ticker(gui::Context<ListingPage>& cx) {
  motion_ticker = cx.spawn([](gui::WeakEntity<ListingPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    while (true) {
      std::optional<gui::Instant> end;
      gui::Instant now{};
      if (!self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& c) {
            end = row_motion::next_deadline(me.row_motion);
            now = c.app().now();
          }))
        co_return;
      if (!end) co_return;
      gui::Duration wait = std::max(gui::Duration::zero(), gui::Duration(*end - now)) + std::chrono::milliseconds(16);
      co_await acx.timer(wait);
      if (!self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& c) {
            if (row_motion::prune(me.row_motion, c.app().now())) c.notify();
          }))
        co_return;
    }
  });
}

void ListingPage::load_history(gui::Context<ListingPage>& cx) {
  if (!client) return;
  api::ApiClient c = *client;
  cx.spawn([c](gui::WeakEntity<ListingPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto task = acx.background_spawn(
        [c] { return c.get_json<std::vector<api::ConversationSummary>>("/api/conversations?archived=1"); });
    auto got = co_await std::move(task);
    if (!got.ok()) co_return;
    auto list = std::move(got).value();
    self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& pc) {
      me.archived_conversations = std::move(list);
      ++me.history_loads;
      me.rebuild_agents(pc);
      pc.notify();
    });
  }).detach();
}

void ListingPage::attach_runners(api::ApiClient c, gui::Context<ListingPage>& cx) {
  client = std::move(c);
  runners_task = cx.spawn([](gui::WeakEntity<ListingPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    while (true) {
      std::optional<api::ApiClient> held;
      if (!self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>&) { held = me.client; })) co_return;
      if (!held) co_return;
      api::ApiClient client = *held;
      auto task = acx.background_spawn([client] { return client.get_runners(); });
      auto got = co_await std::move(task);
      bool alive = self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& c) {
        ++me.runner_loads;
        if (got.ok()) {
          if (me.runners == got.value()) return;
          me.runners = std::move(got).value();
          c.notify();
        } else if (me.runners) {
          // The failure's text is not shown: the fold goes until a load succeeds again.
          me.runners.reset();
          c.notify();
        }
      });
      if (!alive) co_return;
      std::vector<changes::ChangeTopic> topics{changes::ChangeTopic::Runners};
      auto wait = changes::wait_for_topics(acx, std::move(topics), std::chrono::seconds(15));
      co_await std::move(wait);
    }
  });
}

// Every write of sections.json from the page goes through here.
void ListingPage::set_fold(const std::string& key, bool open, gui::Context<ListingPage>& cx) {
  sections->set_flag(key, open, cx.app());
  cx.notify();
}

// ---- derivation

AgentFilter ListingPage::effective_agent_filter() const {
  if (!filters_path) return {};
  return listing::effective_agent_filter(agent_filter, agents, workspaces_shown());
}

PullFilter ListingPage::effective_pull_filter() const {
  if (!filters_path) return {};
  return listing::effective_pull_filter(pull_filter, repository_options, author_options, any_mine);
}

void ListingPage::derive_rows() {
  if (kind != ListingKind::Agents) return;
  if (!agent_scope) agent_scope = agent_rows_scope();
  agents = derive_agents(*agent_scope, agent_order_list, filters_path ? agent_filter : AgentFilter{});
  ++agent_rows_revision;
}

AgentScope ListingPage::agent_rows_scope() const {
  AgentScope scope;
  scope.spaces = &feeds.spaces;
  scope.conversations = agent_conversations();
  std::unordered_set<std::string> space_ids;
  for (const auto& s : feeds.spaces) space_ids.insert(s.id);
  for (const auto& a : feeds.shell_agents)
    if (space_ids.count(a.space_id)) {
      scope.shells.push_back(&a);
      scope.shell_titles.push_back(shell_title(a, sidebar::agents::shell_agent_label(a)));
    }
  scope.pull_groups = &feeds.pull_request_groups;
  scope.workspace_of_space = &feeds.workspace_of_space;
  scope.workspace_names = feeds.workspace_names ? &*feeds.workspace_names : nullptr;
  scope.workspaces_shown = workspaces_shown();
  scope.provider_label = [](const std::string& p) { return agent_tool::lookup(p).name; };
  scope.lowered = std::make_shared<std::unordered_map<std::string, std::pair<std::string, std::string>>>();
  return scope;
}

void ListingPage::order_pull_rows() {
  if (kind != ListingKind::PullRequests) return;
  pull_order = listing::order_pull_rows(pull_rows, effective_pull_filter(), sort);
}

// ---- view state

void ListingPage::toggle_history(bool on, gui::Context<ListingPage>& cx) {
  history = on;
  if (agents_view_path) agents_view::set_flag(cx.app(), *agents_view_path, agents_view::Flag::History, on);
  if (on) load_history(cx);
  rebuild_agents(cx);
  cx.notify();
}

void ListingPage::set_view_mode(agents_view::AgentsView mode, gui::Context<ListingPage>& cx) {
  view_mode = mode;
  agents_view::set_view(cx.app(), agents_view::path(), mode);
  cx.notify();
}

void ListingPage::set_section_open(AgentState state, bool open, gui::Context<ListingPage>& cx) { set_fold(section_key(state), open, cx); }

bool ListingPage::section_folded(AgentState state) const {
  if (auto open = sections->flag(section_key(state))) return !*open;
  return state == AgentState::Ended;
}

void ListingPage::on_head_click(std::size_t column, gui::Context<ListingPage>& cx) {
  sort = head_click(sort, column);
  order_pull_rows();
  cx.notify();
}

void ListingPage::add_message(const canvas::MessageEnd& from, const canvas::MessageEnd& to, gui::Context<ListingPage>& cx) {
  messages.emplace_back(from, to);
  if (canvas && view_mode == agents_view::AgentsView::Canvas)
    canvas->update(cx, [&](canvas::AgentCanvas& c, gui::Context<canvas::AgentCanvas>& cc) { c.add_message(from, to, cc); });
  cx.notify();
}

void ListingPage::feed_canvas(gui::Context<ListingPage>& cx) {
  if (!canvas) return;
  // One space card per space, its tabs' cards under it, as the workbench's canvas draws one space.
  std::vector<canvas::CanvasCard> cards;
  for (const auto& s : feeds.spaces) {
    std::vector<api::ConversationSummary> mine;
    for (const auto& c : feeds.conversations)
      if (c.space_id == s.id) mine.push_back(c);
    cards.push_back(canvas::sync_with_tabs(canvas::source_of(s), s.tabs, mine));
  }
  auto conversations = feeds.conversations;
  auto agents = feeds.shell_agents;
  canvas->update(cx, [&](canvas::AgentCanvas& c, gui::Context<canvas::AgentCanvas>& cc) {
    c.set_items(std::move(cards), std::move(conversations), std::move(agents), cc);
  });
}

void ListingPage::feed_kanban(gui::Context<ListingPage>& cx) {
  if (!kanban) return;
  board::BoardRecords r;
  r.spaces = feeds.spaces;
  r.conversations = feeds.conversations;
  r.shell_agents = feeds.shell_agents;
  if (feeds.workspace_names) r.workspace_names = *feeds.workspace_names;
  r.issues = feeds.issues;
  kanban->update(cx, [&](board::AgentsKanban& b, gui::Context<board::AgentsKanban>& bc) { b.set_records(std::move(r), bc); });
}

std::string ListingPage::kind_title() const {
  switch (kind) {
    case ListingKind::Agents: return "Agents";
    case ListingKind::Conversations: return "Conversations";
    case ListingKind::Documents: return "Documents";
    case ListingKind::Processes: return "Processes";
    case ListingKind::PullRequests: break;
  }
  return pull_wording(feeds.pull_request_groups, state::app_mode::current() == api::AppMode::Studio).plural;
}

// ---- filters

void ListingPage::change_filters(const std::function<void(ListingPage&)>& change, gui::Context<ListingPage>& cx) {
  change(*this);
  if (filters_store) filters_store->put(kind, agent_filter, pull_filter, process_filter, cx.app());
  derive_rows();
  order_pull_rows();
  cx.notify();
}

void ListingPage::clear_query(gui::Context<ListingPage>& cx) {
  if (search && !search->read(cx).text().empty()) {
    // Emptied before the stored query, so the editor's change finds nothing to store.
    query_of(*this).clear();
    search->update(cx, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("", ec); });
  }
  change_filters([](ListingPage& p) { query_of(p).clear(); }, cx);
}

void ListingPage::clear_filters(gui::Context<ListingPage>& cx) {
  clear_query(cx);
  change_filters(
      [](ListingPage& p) {
        if (p.kind == ListingKind::Agents) p.agent_filter = AgentFilter{};
        else if (p.kind == ListingKind::PullRequests) p.pull_filter = PullFilter{};
        else p.process_filter = ProcessFilter{};
      },
      cx);
}

}  // namespace listing
