// The listing's pull requests, conversations and documents pages with 5,000 rows (and 50,000: see
// growth.h): a whole frame, one push of the records and, on the pull requests page, one search
// keystroke. A push and a keystroke are measured twice: the main thread's part (the request, then
// the swap of the list made) and the background executor's (making the list). And the agents page
// showing its board (200 agents and 2,000 issues, and ten times that): the main thread's part of a
// push.
//
// The push and search figures count only their measured part of each iteration (manual time; under
// callgrind only that part is collected), so Ir / N is the figure as in growth.h:
//   CX_BENCH_ITERATIONS=5 valgrind --tool=callgrind --collect-atstart=no corvex_listing_pages_bench
//     --benchmark_filter='^BM_PagesPush/kind:1/scale:1/iterations:'   (one line)
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

#include "assets/assets.h"
#include "bench/agent_records.h"
#include "bench/growth.h"
#include "bench/hub_client.h"
#include "gui/test_platform.h"
#include "kit/kit.h"
#include "kit/root.h"
#include "remote/connection.h"
#include "state/board/board_model.h"
#include "theme/palette.h"
#include "views/board/agents_kanban.h"
#include "views/listing/page.h"

namespace {

using gui::px;
using listing::ListingKind;
using listing::ListingPage;

constexpr int kRows = 5000;

// By the benchmarks' "kind" argument.
constexpr ListingKind kKinds[] = {ListingKind::PullRequests, ListingKind::Conversations, ListingKind::Documents};
constexpr const char* kFirstRow[] = {"list-pr-https://github.com/demo/service-0/pull/1", "list-conversation-c0", "list-doc-d0"};

listing::Feeds feeds(ListingKind kind, int scale) {
  listing::Feeds f;
  f.scope_title = "Demo";
  const int spaces = 10 * scale, rows = kRows * scale;
  for (int s = 0; s < spaces; ++s) {
    api::SpaceSummary space;
    space.id = "s" + std::to_string(s);
    space.name = "service-" + std::to_string(s);
    space.path = "/home/demo/src/" + space.name;
    space.git.emplace();
    space.git->branch = "feature/checkout-" + std::to_string(s);
    space.git->repo_name = space.name;
    f.spaces.push_back(std::move(space));
  }
  if (kind == ListingKind::Conversations) {
    for (int i = 0; i < rows; ++i) f.conversations.push_back(bench_records::conversation(i, spaces));
  } else if (kind == ListingKind::Documents) {
    // One folder for every hundred documents, two levels deep.
    const int folders = rows / 100;
    for (int i = 0; i < folders; ++i) {
      api::DocumentEntry d;
      d.id = "f" + std::to_string(i);
      d.title = "Design notes " + std::to_string(i);
      d.kind = api::DocumentKind::Folder;
      if (i >= 10) d.parent_id = "f" + std::to_string(i % 10);
      d.workspace_id = "w0";
      f.documents.push_back(std::move(d));
    }
    for (int i = 0; i < rows; ++i) {
      api::DocumentEntry d;
      d.id = "d" + std::to_string(i);
      d.title = "Checkout flow, payment retries and their limits " + std::to_string(i);
      d.kind = api::DocumentKind::Document;
      d.parent_id = "f" + std::to_string(i % folders);
      d.created_at = 1'690'000'000'000 - i * 1000;
      d.updated_at = 1'700'000'000'000 - i * 1000;
      d.workspace_id = "w0";
      f.documents.push_back(std::move(d));
    }
  } else {
    for (int g = 0; g < 10; ++g) {
      api::PullRequestGroup group;
      group.space_id = "s" + std::to_string(g);
      group.refreshed_at = 1'700'000'000'000;
      for (int n = 0; n < rows / 10; ++n) {
        api::PullRequestSummary pr;
        pr.number = static_cast<std::uint32_t>(n + 1);
        pr.title = "Make the checkout resilient to slow payment providers " + std::to_string(n);
        pr.url = "https://github.com/demo/service-" + std::to_string(g) + "/pull/" + std::to_string(n + 1);
        pr.branch = "fix/checkout-" + std::to_string(n);
        pr.author = "dev" + std::to_string(n % 40);
        pr.updated_at = 1'700'000'000'000 - n * 60'000;
        group.pull_requests.push_back(std::move(pr));
      }
      f.pull_request_groups.push_back(std::move(group));
    }
  }
  return f;
}

// The agents page's board: 200 agents in 20 spaces and 2,000 issues (every tenth worked on by an
// agent), times `scale`; `turn` changes one agent's state, so each push makes a new model.
listing::Feeds board_feeds(int scale, int turn) {
  listing::Feeds f;
  f.scope_title = "Demo";
  const int spaces = 20 * scale;
  for (int s = 0; s < spaces; ++s) {
    api::SpaceSummary space;
    space.id = "s" + std::to_string(s);
    space.name = "service-" + std::to_string(s);
    space.path = "/home/demo/src/" + space.name;
    f.spaces.push_back(std::move(space));
  }
  for (int a = 0; a < 200 * scale; ++a) {
    api::ConversationSummary c;
    c.id = "c" + std::to_string(a);
    c.space_id = "s" + std::to_string(a % spaces);
    c.title = "Refactor the cart totals and their tests " + std::to_string(a);
    c.seat = "claude:opus";
    c.activity = static_cast<api::AgentActivity>((a + (a == 0 ? turn : 0)) % 3);
    c.terminal_open = a % 7 != 0;
    c.last_activity_at = 1'700'000'000'000 - a * 1000;
    f.conversations.push_back(std::move(c));
  }
  f.issues.emplace();
  for (int i = 0; i < 2000 * scale; ++i) {
    api::IssueEntry e;
    e.id = "i" + std::to_string(i);
    e.identifier = "DEMO-" + std::to_string(i);
    e.title = "Make the checkout resilient to slow payment providers " + std::to_string(i);
    e.status = static_cast<api::IssueStatus>(i % 6);
    e.priority = static_cast<api::IssuePriority>(i % 5);
    e.position = i;
    if (i % 10 == 0) e.links.push_back(api::IssueConversationLink{"c" + std::to_string(i / 10)});
    else if (i % 3 == 0) e.links.push_back(api::IssueSpaceLink{"s" + std::to_string(i % spaces)});
    f.issues->push_back(std::move(e));
  }
  return f;
}

// A client of no hub: the board asks it for its settings and gets nothing.
struct Page {
  gui::TestApp t;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "corvex_listing_pages_bench";
  std::optional<gui::Entity<ListingPage>> page;
  std::optional<gui::Entity<kit::Root>> root;
  std::optional<gui::TestWindow> w;

  // `board`: the agents page showing its board, on board_feeds.
  Page(ListingKind kind, int scale, bool board = false) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ::setenv("XDG_STATE_HOME", dir.c_str(), 1);  // the page's and the board's view files
    kit::init(t.app(), std::make_shared<assets::EmbeddedAssets>());
    theme::set_palette(theme::build_palette(theme::dark_defaults(), theme::PaletteKind::Dark, 0, std::nullopt));
    theme::sync_kit(t.app());
    ListingPage::Setup s;
    s.kind = kind;
    s.sections_path = dir / "sections.json";
    if (kind == ListingKind::PullRequests) s.filters_path = dir / "filters.json";
    if (board) {
      s.canvas = true;
      s.client = bench::nowhere_client();
      s.force_view = agents_view::AgentsView::Kanban;
    }
    page = ListingPage::make(t.app(), std::move(s));
    root = kit::Root::make(t.app(), gui::AnyView(*page));
    gui::WindowOptions options;
    options.bounds = gui::Bounds<gui::Pixels>{{}, {px(1600), px(1000)}};
    auto r = *root;
    w.emplace(t.open_window([r](gui::Window&, gui::App&) { return gui::AnyView(r); }, options));
    page->update(t.app(), [&](ListingPage& p, gui::Context<ListingPage>& cx) {
      p.set_feeds(board ? board_feeds(scale, 0) : feeds(kind, scale), cx);
    });
    for (int i = 0; i < 2; ++i) {
      t.run_until_parked();
      w->window().refresh();
      w->draw();
    }
  }
  ~Page() {
    t.run_until_parked();
    std::filesystem::remove_all(dir);
  }
};

// A measured part is a small share of an iteration: a fixed count keeps the run short.
constexpr int kSplitIterations = 30;
using growth::Split;

// A whole frame of the page as it stands.
void BM_PagesFrame(benchmark::State& state) {
  const auto kind = static_cast<std::size_t>(state.range(0));
  const int scale = growth::scale(state, 1);
  Page p(kKinds[kind], scale);
  gui::Window& win = p.w->window();
  if (!win.bounds_of(kFirstRow[kind])) state.SkipWithError("the rows are not drawn");
  growth::Measure m(state, "frame" + std::to_string(kind), scale);
  for (auto _ : state) {
    win.refresh();
    win.draw();
    benchmark::DoNotOptimize(win.scene().size());
  }
  m.done();
}
BENCHMARK(BM_PagesFrame)->ArgNames({"kind", "scale"})->ArgsProduct({{0, 1, 2}, {1, 10}})->Apply(growth::iterations)->Unit(benchmark::kMillisecond);

// Every kind at both sizes, a fixed count of split iterations (CX_BENCH_ITERATIONS, when set, wins).
void split_by_kind(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "scale"})->ArgsProduct({{0, 1, 2}, {1, 10}})->Iterations(kSplitIterations);
  growth::iterations(b);
  b->UseManualTime()->Unit(benchmark::kMillisecond);
}

// `ask` on the main thread, then the swap of the list made: the page's own request is dropped and
// the list made here off the clock, as the background executor would.
template <class Ask>
void main_thread_part(Page& p, Split& m, bool rebuild, Ask ask) {
  m.on();
  p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) { ask(me, cx); });
  m.off();
  listing::KindListResult made;
  p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>&) {
    me.kind_job = {};
    made = listing::derive_kind_list(me.kind_list_input(rebuild));
  });
  m.on();
  p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) { me.take_kind_list(std::move(made), cx); });
  m.off();
  p.t.run_until_parked();
  m.next();
}

// One push of the same records on the main thread.
void BM_PagesPush(benchmark::State& state) {
  const auto kind = static_cast<std::size_t>(state.range(0));
  const int scale = growth::scale(state, 1);
  Page p(kKinds[kind], scale);
  listing::Feeds f = feeds(kKinds[kind], scale);
  Split m(state, "push" + std::to_string(kind), scale, kRows * scale);
  for (auto _ : state) {
    listing::Feeds copy = f;
    main_thread_part(p, m, true, [&](ListingPage& me, gui::Context<ListingPage>& cx) { me.set_feeds(std::move(copy), cx); });
  }
  m.done();
}
BENCHMARK(BM_PagesPush)->Apply(split_by_kind);

// What the background executor does for that push: the list made from the records. The list
// shown stays alive while the next is made and is freed after the swap, as on the page: freeing
// each list before the next is made would time the allocator giving its pages back and taking
// them again.
void BM_PagesPushOffThread(benchmark::State& state) {
  const auto kind = static_cast<std::size_t>(state.range(0));
  const int scale = growth::scale(state, 1);
  Page p(kKinds[kind], scale);
  listing::KindListInput in = p.page->read(p.t.app()).kind_list_input(true);
  in.previous_pulls = nullptr;  // rows equal to those shown would be compared as well: the worst case is a change
  listing::KindListResult shown;
  Split m(state, "push-off" + std::to_string(kind), scale, kRows * scale);
  for (auto _ : state) {
    m.on();
    listing::KindListResult made = listing::derive_kind_list(in);
    m.off();
    benchmark::DoNotOptimize(made.feeds.get());
    shown = std::move(made);
    m.next();
  }
  m.done();
}
BENCHMARK(BM_PagesPushOffThread)->Apply(split_by_kind);

// One search keystroke of the pull requests page on the main thread.
void BM_PullsSearchKeystroke(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(ListingKind::PullRequests, scale);
  bool odd = false;
  Split m(state, "search", scale, kRows * scale);
  for (auto _ : state) {
    std::string q = odd ? "slow 12" : "slow 1";
    odd = !odd;
    main_thread_part(p, m, false, [&](ListingPage& me, gui::Context<ListingPage>& cx) {
      me.change_filters([&](ListingPage& page) { page.pull_filter.query = q; }, cx);
    });
  }
  m.done();
}
BENCHMARK(BM_PullsSearchKeystroke)->Iterations(kSplitIterations)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the background executor does for that keystroke: the kept rows filtered.
void BM_PullsSearchOffThread(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(ListingKind::PullRequests, scale);
  listing::KindListInput in = p.page->read(p.t.app()).kind_list_input(false);
  bool odd = false;
  Split m(state, "search-off", scale, kRows * scale);
  for (auto _ : state) {
    in.filter.query = odd ? "slow 12" : "slow 1";
    odd = !odd;
    m.on();
    listing::KindListResult made = listing::derive_kind_list(in);
    m.off();
    benchmark::DoNotOptimize(made.pull_order->size());
    m.next();
  }
  m.done();
}
BENCHMARK(BM_PullsSearchOffThread)->Iterations(kSplitIterations)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMillisecond);

// One push of the records while the agents page shows its board, the main thread's part: the push,
// the hand-over of the board's copy of the records, the swap of the board's model and of the
// agents list. Each request of the page and the board is
// dropped and its answer made here off the clock, as the background executor would.
void BM_BoardShownPush(benchmark::State& state) {
  const int scale = growth::scale(state);
  Page p(ListingKind::Agents, scale, true);
  if (!p.w->window().bounds_of("kanban")) state.SkipWithError("the board is not drawn");
  const listing::Feeds pushes[] = {board_feeds(scale, 1), board_feeds(scale, 0)};
  std::size_t turn = 0;
  Split m(state, "board-push", scale, kRows * scale);
  for (auto _ : state) {
    listing::Feeds copy = pushes[turn++ % 2];
    m.on();
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) { me.set_feeds(std::move(copy), cx); });
    m.off();
    std::optional<agent_board::BoardRecords> records;
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>&) {
      me.kanban_job = {};
      records = listing::board_records(*me.pending_feeds);
    });
    m.on();
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) { me.take_board_records(std::move(*records), cx); });
    m.off();
    gui::Entity<board::AgentsKanban> kanban = *p.page->read(p.t.app()).kanban;
    agent_board::BoardResult model;
    kanban.update(p.t.app(), [&](board::AgentsKanban& k, gui::Context<board::AgentsKanban>&) {
      k.board_job = {};
      model = agent_board::derive_board(k.board_input());
    });
    m.on();
    kanban.update(p.t.app(), [&](board::AgentsKanban& k, gui::Context<board::AgentsKanban>& cx) { k.take_board(std::move(model), cx); });
    m.off();
    listing::AgentListResult list;
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>&) {
      me.agent_job = {};
      list = listing::derive_agent_list(me.agent_list_input(true));
    });
    m.on();
    p.page->update(p.t.app(), [&](ListingPage& me, gui::Context<ListingPage>& cx) { me.take_agent_list(std::move(list), cx); });
    m.off();
    p.t.run_until_parked();
    m.next();
  }
  m.done();
  state.counters["rows"] = 200 * scale;  // the agents
  state.counters["issues"] = 2000 * scale;
}
BENCHMARK(BM_BoardShownPush)->Iterations(kSplitIterations)->Apply(growth::scaled)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
