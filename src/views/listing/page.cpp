/*
 * Holds the state of one listing page (agents, pull requests, conversations, documents or
 * processes) and turns pushed records into the rows it shows. A push parks its records as pending,
 * an input snapshot goes to a background derivation, and a take method swaps the result in on the
 * main thread, so the old rows stay up until then. Sequence numbers tie an answer to the latest
 * request, and filter, sort and fold changes take the same path but reuse the derived base when
 * nothing is pending. Process rows are the exception: they are computed directly when a running
 * feed arrives. The canvas and the kanban board are child entities, fed from the same records only
 * while their view is chosen.
 */
#include "views/listing/page.h"

#include "state/agent_status.h"
#include "state/canvas/model.h"
#include "state/changes.h"
#include "gui/image/image_decoder.h"
#include "views/board/agents_kanban.h"
#include "views/canvas/agent_canvas.h"
#include "views/markdown/fetch.h"
#include "views/pull_request/picture.h"
#include "views/sidebar/agents_section.h"
#include "views/sidebar/load.h"
#include "views/ui/page_header.h"

namespace listing {

std::string_view search_placeholder(ListingKind kind) {
  switch (kind) {
    case ListingKind::Agents: return "Search name, branch, space, action\u2026";
    case ListingKind::PullRequests: return "Search title, number, branch\u2026";
    default: return "Search name, command, port\u2026";
  }
}

namespace {

// Returns a reference into the page's own filter, so callers read and write the stored query
// through it. Kinds other than agents and pull requests share the process filter, the same split
// that search_placeholder and change_filters' callers use.
std::string& query_of(ListingPage& p) {
  if (p.kind == ListingKind::Agents) return p.agent_filter.query;
  if (p.kind == ListingKind::PullRequests) return p.pull_filter.query;
  return p.process_filter.query;
}

// The state's number indexes kStateWords, so the two must keep the same order. The resulting key
// is what the sections file stores, so changing a word makes folds saved under the old one
// unreachable.
std::string section_key(AgentState s) { return std::string("agents.") + kStateWords[static_cast<int>(s)]; }

}  // namespace

// Builds the page in dependency order: kind, sections, history and filters must be set before the
// first list input is gathered, because agent_list_input and kind_list_input read them.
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
    // A forced view is also saved, so it becomes the stored choice. Otherwise only an agents page
    // with a view path restores one, and a stored Graph opens as List.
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
      auto input = ui::search_input(cx.app(), gui::SharedString(std::string(search_placeholder(p.kind))));
      std::string query = query_of(p);
      // The restored query goes into the editor before the subscription below exists, so it is not
      // treated as a user's edit.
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
      o.key = "all";  // its scope in canvas.json
      o.title = "Running agents";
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
    // The empty list, made here: a frame never waits for one.
    AgentListInput first = p.agent_list_input(true);
    // Recorded as if these folds had been requested, so follow_folds does not ask for a second
    // derivation when nothing has changed.
    p.asked_folds = first.key.folded;
    AgentListResult empty = derive_agent_list(first);
    p.agent_list = std::move(empty.base);
    p.agent_rows = std::move(empty.view);
    KindListResult none = derive_kind_list(p.kind_list_input(true));
    if (none.pulls) p.pulls = std::move(none.pulls);
    if (none.pull_order) p.pull_order = std::move(none.pull_order);
    if (none.items) p.kind_items = std::move(none.items);
    if (p.history && p.kind == ListingKind::Agents) p.load_history(cx);
    if (p.kind == ListingKind::Processes && p.client) p.attach_runners(*p.client, cx);
    return p;
  });
}

// Runs on each change of the editor. Text equal to the stored query is ignored, which stops the
// loop when code, not the user, sets the editor: clear_query empties the stored query first and
// the resulting change ends here.
void ListingPage::query_edited(gui::Context<ListingPage>& cx) {
  if (!search) return;
  std::string text = search->read(cx).text();
  if (text == query_of(*this)) return;
  change_filters([&](ListingPage& p) { query_of(p) = text; }, cx);
}

// ---- feeds

namespace {

// Drops what the page held on the background executor: the last hold on 5,000 records frees
// them at a cost no frame should pay.
template <class... T>
void release_off_main(gui::Context<ListingPage>& cx, T... held) {
  // The closure owns the tuple, so the values die with it on the background executor. Callers pass
  // the result of std::exchange, which puts the new value in the field before the old one is
  // handed over; null pointers are fine.
  cx.app().background_spawn([held = std::make_tuple(std::move(held)...)] { (void)held; }).detach();
}

// Fits the one-argument shape derive_off_main expects. Because it takes the shared pointer, the
// main thread passes on a pointer and the deep copy of the records happens in the background.
agent_board::BoardRecords board_records_of(const std::shared_ptr<const Feeds>& feeds) { return board_records(*feeds); }

// `derive(input)` on the background executor, its result handed to `take` on the main thread.
// The task returned is the page's hold on it: replacing it drops an older request's answer.
template <class Input, class Result>
gui::Task<void> derive_off_main(gui::Context<ListingPage>& cx, Input input, Result (*derive)(const Input&),
                                void (ListingPage::*take)(Result, gui::Context<ListingPage>&)) {
  // derive runs away from the main thread, so it may use nothing but its input; page state has to
  // be copied or shared into that input beforehand. The page is held weakly, so a result arriving
  // after it has gone is dropped.
  return cx.spawn([in = std::move(input), derive, take](gui::WeakEntity<ListingPage> self, gui::AsyncApp acx) mutable -> gui::Task<void> {
    auto work = acx.background_spawn([in = std::move(in), derive] { return derive(in); });
    Result result = co_await std::move(work);
    self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& c) { (me.*take)(std::move(result), c); });
  });
}

}  // namespace

void ListingPage::set_feeds(Feeds next, gui::Context<ListingPage>& cx) {
  // Whether workspace names exist decides if the lists are told to show workspaces, so a sort
  // chosen under the other layout is reset. This must come before next is moved from.
  if (newest_feeds().workspace_names.has_value() != next.workspace_names.has_value()) sort.direction = SortDirection::None;
  // Latches: once any push was marked loaded, a later one that is not cannot clear it. feed_canvas
  // relies on this.
  feeds_loaded = feeds_loaded || next.loaded;
  auto records = std::make_shared<const Feeds>(std::move(next));
  if (kind == ListingKind::Agents) {
    // The pending records are replaced before the three calls below, since each reads
    // pending_feeds first and would otherwise work from the older push. No notify is needed for
    // the list here; take_agent_list does it when the rows are ready.
    release_off_main(cx, std::exchange(pending_feeds, records));
    feed_canvas(cx);
    feed_kanban(cx);
    rebuild_agents(cx);
    return;
  }
  if (kind == ListingKind::Processes) {
    // No derivation follows for processes, so the records become the shown ones at once instead of
    // waiting as pending.
    release_off_main(cx, std::exchange(shown_feeds, records));
  } else {
    release_off_main(cx, std::exchange(pending_feeds, records));
    rebuild_kind_list(cx);
  }
  cx.notify();
}

void ListingPage::set_running(RunningFeed feed, gui::Context<ListingPage>& cx) {
  // The comparison has to happen before running is overwritten. Equal variant indexes are checked
  // first, which is what makes the std::get calls below valid for both sides.
  bool same = running.state.index() == feed.state.index() && running.running_count == feed.running_count &&
              running.host == feed.host;
  if (same) {
    if (const auto* listing = std::get_if<api::RunningListing>(&feed.state)) same = *listing == std::get<api::RunningListing>(running.state);
    else if (const auto* error = std::get_if<std::string>(&feed.state)) same = *error == std::get<std::string>(running.state);
  }
  // Rows are recomputed on each feed, even an equal one; a state that is not a listing leaves the
  // list empty.
  if (const auto* listing = std::get_if<api::RunningListing>(&feed.state)) process_list = process_rows::rows(*listing, feed.show_own, feed.tops);
  else process_list.clear();
  running = std::move(feed);
  if (!same) cx.notify();
}

void ListingPage::fetch_avatars(gui::Context<ListingPage>& cx) {
  std::vector<std::string> wanted;
  for (const auto& url : pulls->avatar_urls)
    if (avatars.emplace(url, nullptr).second) wanted.push_back(url);
  for (const auto& url : wanted) {
    // Each address once per page, through the pull request page's own downloader.
    cx.spawn([url](gui::WeakEntity<ListingPage> self, gui::AsyncApp acx) -> gui::Task<void> {
      auto task = acx.background_spawn([url]() -> std::shared_ptr<const gui::RenderImage> { return pull_request::download_picture(url); });
      auto image = co_await std::move(task);
      self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& c) {
        me.avatars[url] = image;
        c.notify();
      });
    }).detach();
  }
}

void ListingPage::rebuild_agents(gui::Context<ListingPage>& cx) { derive_agents(true, cx); }

void ListingPage::refilter_agents(gui::Context<ListingPage>& cx) { derive_agents(false, cx); }

AgentListInput ListingPage::agent_list_input(bool rebuild) const {
  AgentListInput in;
  in.seq = agent_seq;
  in.feeds = pending_feeds ? pending_feeds : shown_feeds;
  in.archived = pending_archived ? pending_archived : archived_conversations;
  // The base is reused only when nothing is pending. A filter change made while a push is still
  // being derived replaces that job, so it must do the full rebuild itself or the push would be
  // lost.
  if (!rebuild && !pending_feeds && !pending_archived) in.base = agent_list;
  in.previous = agent_list;
  in.previous_feeds = shown_feeds;
  // A page without a filters path ignores agent_filter altogether and lists with a default filter.
  in.key.filter = filters_path ? agent_filter : AgentFilter{};
  in.key.sort = sort;
  for (std::size_t s = 0; s < in.key.folded.size(); ++s) in.key.folded[s] = section_folded(static_cast<AgentState>(s));
  in.key.history = history;
  // Embedded pages leave workspaces out even when the names are present.
  in.key.workspaces_shown = in.feeds->workspace_names.has_value() && !embedded_texts;
  in.shell_label = [](const api::ShellAgent& a) { return sidebar::agents::shell_agent_label(a); };
  in.provider_label = [](const std::string& p) { return agent_tool::lookup(p).name; };
  return in;
}

void ListingPage::derive_agents(bool rebuild, gui::Context<ListingPage>& cx) {
  if (kind != ListingKind::Agents) return;
  // The number is raised before the input copies it, so the answer carries the newest value and
  // answers to earlier requests fail the check in take_agent_list.
  ++agent_seq;
  AgentListInput input = agent_list_input(rebuild);
  asked_folds = input.key.folded;
  agent_job = derive_off_main(cx, std::move(input), &derive_agent_list, &ListingPage::take_agent_list);
}

void ListingPage::take_agent_list(AgentListResult r, gui::Context<ListingPage>& cx) {
  // A matching number also proves that the pending fields are the ones this answer used: each
  // place that sets them asks for a rebuild straight after, which raises agent_seq. That is why
  // they can be cleared below without losing a newer push.
  if (r.seq != agent_seq || !r.base || !r.view) return;
  // Compared before the exchange below overwrites agent_list. A pure refilter returns the same
  // base, so it starts no row motion.
  const bool rebuilt = r.base != agent_list;
  release_off_main(cx, std::exchange(shown_feeds, std::move(r.feeds)), std::exchange(archived_conversations, std::move(r.archived)),
                   std::exchange(agent_list, std::move(r.base)), std::exchange(agent_rows, std::move(r.view)),
                   std::exchange(pending_feeds, nullptr), std::exchange(pending_archived, nullptr));
  if (rebuilt) {
    row_motion::track(row_motion, r.fresh, r.moved, cx.app().now());
    if (row_motion::next_deadline(row_motion)) start_motion_ticker(cx);
  }
  // When the derivation reports vanished agents, the archived conversations are read again, and
  // their arrival triggers another rebuild.
  if (r.vanished) load_history(cx);
  cx.notify();
}

void ListingPage::rebuild_kind_list(gui::Context<ListingPage>& cx) { derive_kind(true, cx); }

void ListingPage::reorder_kind_list(gui::Context<ListingPage>& cx) { derive_kind(false, cx); }

KindListInput ListingPage::kind_list_input(bool rebuild) const {
  KindListInput in;
  in.seq = kind_seq;
  in.kind = kind;
  in.feeds = pending_feeds ? pending_feeds : shown_feeds;
  in.folder_id = folder_id;
  in.sort = sort;
  const bool names = in.feeds->workspace_names.has_value();
  // Documents show workspaces whenever the names exist; the other kinds also require that the page
  // is not embedded.
  in.workspace = kind == ListingKind::Documents ? names : names && !embedded_texts;
  // As with agents, the derived pull list is reused only if no push is waiting; otherwise this
  // request has to take over the rebuild it replaces.
  if (!rebuild && !pending_feeds) in.pulls = pulls;
  in.previous_pulls = pulls;
  in.filter = pull_filter;
  in.filtered = filters_path.has_value();
  return in;
}

void ListingPage::derive_kind(bool rebuild, gui::Context<ListingPage>& cx) {
  // Callers invoke both this and derive_agents without looking at the kind; each returns early for
  // kinds that are not its own, so at most one job starts.
  if (kind == ListingKind::Agents || kind == ListingKind::Processes) return;
  ++kind_seq;
  kind_job = derive_off_main(cx, kind_list_input(rebuild), &derive_kind_list, &ListingPage::take_kind_list);
}

void ListingPage::take_kind_list(KindListResult r, gui::Context<ListingPage>& cx) {
  if (r.seq != kind_seq || !r.feeds) return;
  // Must be read before r.pulls is moved out. A reorder that hands back the same pull list then
  // asks for no avatars.
  const bool new_pulls = r.pulls && r.pulls != pulls;
  // A null member means the derivation had nothing for it, and the page keeps what it holds.
  auto old_pulls = r.pulls ? std::exchange(pulls, std::move(r.pulls)) : nullptr;
  auto old_order = r.pull_order ? std::exchange(pull_order, std::move(r.pull_order)) : nullptr;
  auto old_items = r.items ? std::exchange(kind_items, std::move(r.items)) : nullptr;
  release_off_main(cx, std::exchange(shown_feeds, std::move(r.feeds)), std::exchange(pending_feeds, nullptr), std::move(old_pulls),
                   std::move(old_order), std::move(old_items));
  if (new_pulls) fetch_avatars(cx);
  cx.notify();
}

void ListingPage::start_motion_ticker(gui::Context<ListingPage>& cx) {
  // Assigning the task replaces any ticker already running, so one loop serves all moving rows. It
  // reads the deadline afresh each round and ends when none is left or the page is gone.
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
      // The wait never goes below zero, and 16 ms are added so that pruning runs just after the
      // deadline. A deadline 300 ms away gives 316 ms; one already 50 ms past gives 16 ms.
      gui::Duration wait = std::max(gui::Duration::zero(), gui::Duration(*end - now)) + std::chrono::milliseconds(16);
      co_await acx.timer(wait);
      if (!self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& c) {
            if (row_motion::prune(me.row_motion, c.app().now())) c.notify();
          }))
        co_return;
    }
  });
}

// Reads the archived conversations in the background; without a client it does nothing. The
// request works on its own copy of the client, so it does not touch the page from another thread.
void ListingPage::load_history(gui::Context<ListingPage>& cx) {
  if (!client) return;
  api::ApiClient c = *client;
  cx.spawn([c](gui::WeakEntity<ListingPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    auto task = acx.background_spawn(
        [c] { return c.get_json<std::vector<api::ConversationSummary>>("/api/conversations?archived=1"); });
    auto got = co_await std::move(task);
    if (!got.ok()) {
      self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& pc) {
        // A failed read sets the reason but leaves the archived list already held in place. The
        // load counter goes up on failure as well as on success.
        me.history_error = sidebar::failed_read_reason(got.error());
        ++me.history_loads;
        pc.notify();
      });
      co_return;
    }
    auto list = std::move(got).value();
    self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& pc) {
      me.history_error.reset();
      // The new list waits as pending and appears only once the rebuild below is taken in,
      // together with rows derived from it. Any replaced pending list is released in the
      // background.
      pc.app().background_spawn([old = std::exchange(me.pending_archived, std::make_shared<const ArchivedList>(std::move(list)))] {
        (void)old;
      }).detach();
      ++me.history_loads;
      me.rebuild_agents(pc);
    });
  }).detach();
}

// Stores the client and starts the loop that keeps runners current. Holding the task in
// runners_task means a second call replaces the first loop instead of running beside it.
void ListingPage::attach_runners(api::ApiClient c, gui::Context<ListingPage>& cx) {
  client = std::move(c);
  runners_task = cx.spawn([](gui::WeakEntity<ListingPage> self, gui::AsyncApp acx) -> gui::Task<void> {
    while (true) {
      std::optional<api::ApiClient> held;
      // The client is read from the page again each round, so a replaced one is used from the next
      // load on. The loop holds the page weakly between rounds and stops when the page is gone or
      // has no client.
      if (!self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>&) { held = me.client; })) co_return;
      if (!held) co_return;
      api::ApiClient client = *held;
      auto task = acx.background_spawn([client] { return client.get_runners(); });
      auto got = co_await std::move(task);
      bool alive = self.update(acx, [&](ListingPage& me, gui::Context<ListingPage>& c) {
        ++me.runner_loads;
        if (got.ok()) {
          // Unchanged runners cause no repaint. This return leaves only the lambda; the loop still
          // goes on to wait for the next change.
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
  // The flag stores open, not folded, so section_folded has to invert it.
  sections->set_flag(key, open, cx.app());
  cx.notify();
}

// ---- derivation

AgentFilter ListingPage::effective_agent_filter() const {
  if (!filters_path) return {};
  // Returns a computed filter and leaves agent_filter alone, so what the user stored is not
  // altered by what the current records offer.
  return listing::effective_agent_filter(agent_filter, agent_options(), workspaces_shown());
}

PullFilter ListingPage::effective_pull_filter() const {
  if (!filters_path) return {};
  return listing::effective_pull_filter(pull_filter, pulls->repository_options, pulls->author_options, pulls->any_mine);
}

// ---- view state

void ListingPage::toggle_history(bool on, gui::Context<ListingPage>& cx) {
  history = on;
  if (agents_view_path) agents_view::set_flag(cx.app(), *agents_view_path, agents_view::Flag::History, on);
  // The rebuild below applies the new setting at once with the archived list already held; when
  // this load finishes it rebuilds again with the fresh one.
  if (on) load_history(cx);
  rebuild_agents(cx);
  cx.notify();
}

void ListingPage::set_view_mode(agents_view::AgentsView mode, gui::Context<ListingPage>& cx) {
  view_mode = mode;
  agents_view::set_view(cx.app(), agents_view::path(), mode);
  // Pushes skip a canvas or board that is not in view, so the one just chosen is given the current
  // records here. The feed for a view that is not chosen returns early.
  feed_canvas(cx);
  feed_kanban(cx);
  cx.notify();
}

void ListingPage::set_section_open(AgentState state, bool open, gui::Context<ListingPage>& cx) {
  // The fold is written first because refilter_agents reads it back through section_folded while
  // gathering its input.
  set_fold(section_key(state), open, cx);
  refilter_agents(cx);
}

// Catches folds changed in the sections file by something other than set_section_open.
void ListingPage::follow_folds(gui::Context<ListingPage>& cx) {
  if (kind != ListingKind::Agents) return;
  std::array<bool, 4> now{};
  for (std::size_t s = 0; s < now.size(); ++s) now[s] = section_folded(static_cast<AgentState>(s));
  // Compares with the folds last asked for, not those on screen. Comparing with the screen would
  // start a new job on each call while an answer is still on its way.
  if (now != asked_folds) refilter_agents(cx);
}

bool ListingPage::section_folded(AgentState state) const {
  // A saved choice wins. With none saved, only Ended starts folded.
  if (auto open = sections->flag(section_key(state))) return !*open;
  return state == AgentState::Ended;
}

void ListingPage::on_head_click(std::size_t column, gui::Context<ListingPage>& cx) {
  sort = head_click(sort, column);
  reorder_kind_list(cx);
  refilter_agents(cx);
  // Neither derivation runs for processes, so their new sort reaches the screen through this
  // notify alone.
  cx.notify();
}

void ListingPage::add_message(const canvas::MessageEnd& from, const canvas::MessageEnd& to, gui::Context<ListingPage>& cx) {
  // The message is kept on the page in any case, but handed to the canvas only while the canvas is
  // the view shown.
  messages.emplace_back(from, to);
  if (canvas && view_mode == agents_view::AgentsView::Canvas)
    canvas->update(cx, [&](canvas::AgentCanvas& c, gui::Context<canvas::AgentCanvas>& cc) { c.add_message(from, to, cc); });
  cx.notify();
}

// Makes one card per space, in the order of feeds.spaces. Conversations a1, b1, a2 in spaces A and
// B give A its a1, a2 and B its b1; a conversation whose space is not listed appears on no card.
std::vector<canvas::CanvasCard> canvas_items_of(const Feeds& feeds) {
  // As the workbench's canvas draws one space.
  std::unordered_map<std::string_view, std::vector<const api::ConversationSummary*>> by_space;
  // The map keeps views and pointers into feeds, which therefore must outlive it and stay
  // unchanged. Grouping once avoids scanning all conversations again for each space.
  for (const auto& c : feeds.conversations) by_space[c.space_id].push_back(&c);
  std::vector<canvas::CanvasCard> cards;
  cards.reserve(feeds.spaces.size());
  std::vector<api::ConversationSummary> mine;
  for (const auto& s : feeds.spaces) {
    mine.clear();
    if (auto it = by_space.find(s.id); it != by_space.end())
      for (const api::ConversationSummary* c : it->second) mine.push_back(*c);
    cards.push_back(canvas::sync_with_tabs(canvas::source_of(s), s.tabs, mine));
  }
  return cards;
}

// The canvas's cards of a push: grouped, copied and compared with the cards the canvas holds off the
// main thread; a newer push replaces the job, and the canvas keeps its items until the swap.
struct CanvasFeed {
  canvas::PreparedItems items;
  std::shared_ptr<const std::vector<canvas::CanvasCard>> cards;  // a copy of items.items
  // True unless the new cards equal the previous ones; with no previous cards it is true.
  bool differs = true;
};

namespace {

struct CanvasFeedInput {
  std::shared_ptr<const Feeds> feeds;
  std::shared_ptr<const std::vector<canvas::CanvasCard>> previous;
};

CanvasFeed canvas_feed(const CanvasFeedInput& in) {
  const Feeds& feeds = *in.feeds;
  std::vector<canvas::CanvasCard> cards = canvas_items_of(feeds);
  CanvasFeed out;
  out.items = canvas::prepare_items(std::move(cards), feeds.conversations, feeds.shell_agents);
  // The cards' tabs, so that a card's menu offers its tab's entries as on a space's own canvas.
  for (const auto& s : feeds.spaces) out.items.tabs.insert(out.items.tabs.end(), s.tabs.begin(), s.tabs.end());
  // The comparison and the copy both come after prepare_items, so they see the prepared cards, the
  // same ones the canvas will receive.
  out.differs = !in.previous || *in.previous != out.items.items;
  out.cards = std::make_shared<const std::vector<canvas::CanvasCard>>(out.items.items);
  return out;
}

}  // namespace

void ListingPage::feed_canvas(gui::Context<ListingPage>& cx) {
  // Before the records have come the canvas gets nothing, so it does not claim there are no agents.
  if (!canvas || view_mode != agents_view::AgentsView::Canvas || !feeds_loaded) return;
  // Sends along the cards last accepted by take_canvas_items. If this job is replaced before it
  // finishes, canvas_cards stays as it was and the next comparison is still against what the
  // canvas has.
  canvas_job = derive_off_main(cx, CanvasFeedInput{pending_feeds ? pending_feeds : shown_feeds, canvas_cards}, &canvas_feed,
                               &ListingPage::take_canvas_items);
}

void ListingPage::take_canvas_items(CanvasFeed feed, gui::Context<ListingPage>& cx) {
  if (!canvas) return;
  // The copy is kept as the basis for the next comparison, because the items themselves are moved
  // into the canvas below.
  release_off_main(cx, std::exchange(canvas_cards, std::move(feed.cards)));
  canvas->update(cx, [&](canvas::AgentCanvas& c, gui::Context<canvas::AgentCanvas>& cc) {
    c.take_items(std::move(feed.items), feed.differs, cc);
  });
}

agent_board::BoardRecords board_records(const Feeds& feeds) {
  agent_board::BoardRecords r;
  r.spaces = feeds.spaces;
  r.conversations = feeds.conversations;
  r.shell_agents = feeds.shell_agents;
  if (feeds.workspace_names) r.workspace_names = *feeds.workspace_names;
  r.issues = feeds.issues;
  return r;
}

// The records are shared and never changed, so the copy for the board is made off the main thread;
// a newer push replaces the job, and the older copy never reaches the board.
void ListingPage::feed_kanban(gui::Context<ListingPage>& cx) {
  if (!kanban || view_mode != agents_view::AgentsView::Kanban) return;
  kanban_job = derive_off_main(cx, pending_feeds ? pending_feeds : shown_feeds, &board_records_of, &ListingPage::take_board_records);
}

void ListingPage::take_board_records(agent_board::BoardRecords records, gui::Context<ListingPage>& cx) {
  if (!kanban) return;
  kanban->update(cx, [&](board::AgentsKanban& b, gui::Context<board::AgentsKanban>& bc) { b.set_records(std::move(records), bc); });
}

std::string ListingPage::kind_title() const {
  switch (kind) {
    case ListingKind::Agents: return "Agents";
    case ListingKind::Conversations: return "Conversations";
    case ListingKind::Documents: return "Documents";
    case ListingKind::Processes: return "Processes";
    // Leaves the switch, since the pull request title depends on the groups in the feeds and on
    // the app mode.
    case ListingKind::PullRequests: break;
  }
  return pull_wording(feeds().pull_request_groups, state::app_mode::current() == api::AppMode::Studio).plural;
}

// ---- filters

void ListingPage::change_filters(const std::function<void(ListingPage&)>& change, gui::Context<ListingPage>& cx) {
  // The change is applied before saving and deriving, as both read the page's filters. All edits
  // of a filter should go through here, or the stored file and the rows would drift from the page.
  change(*this);
  if (filters_store) filters_store->put(kind, agent_filter, pull_filter, process_filter, cx.app());
  refilter_agents(cx);
  reorder_kind_list(cx);
  cx.notify();
}

void ListingPage::clear_query(gui::Context<ListingPage>& cx) {
  if (search && !search->read(cx).text().empty()) {
    // Emptied before the stored query, so the editor's change finds nothing to store.
    query_of(*this).clear();
    search->update(cx, [](kit::TextEditor& e, gui::Context<kit::TextEditor>& ec) { e.set_text("", ec); });
  }
  // Runs even when the editor was already empty or absent, so that the cleared query is saved and
  // the list derived again.
  change_filters([](ListingPage& p) { query_of(p).clear(); }, cx);
}

void ListingPage::clear_filters(gui::Context<ListingPage>& cx) {
  // The search text goes first: resetting the filter alone would empty the stored query but leave
  // the old words in the editor. The second change_filters call supersedes the derivation started
  // by the first.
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
