// The agents board as a user meets it over the demo hub: cards in their columns, the running
// count, drags that move issues (and what the hub receives, in order), the done dialog, keys and
// clicks that open things, lanes and the idle fold that persist, and the flashes of a change.
#include <cctype>
#include <thread>

#include "../support/hub_page.h"
#include "../support/test_files.h"
#include "../support/ui_fixture.h"
#include "json/json.h"
#include "state/canvas/agents_view.h"
#include "state/keyed_file.h"
#include "views/board/agents_kanban.h"
#include "views/ui/common.h"

namespace {

using test_support::demo_hub;
corvex::test::HubProcess& hub() { return demo_hub(); }
using board::AgentsKanban;
using namespace std::chrono_literals;

api::ApiClient client() { return test_support::demo_client(); }

api::IssueEntry issue(std::string id, api::IssueStatus status, api::IssuePriority priority = api::IssuePriority::None) {
  api::IssueEntry e;
  e.id = id;
  e.identifier = "DEMO-" + id.substr(2);
  e.workspace_id = "w-demo";
  e.title = "Issue " + id;
  e.status = status;
  e.priority = priority;
  e.created_by = "owner";
  return e;
}

api::ConversationSummary conversation(std::string id, std::string space, api::AgentActivity activity) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.space_id = std::move(space);
  c.title = "Agent " + c.id;
  c.seat = "claude:work";
  c.activity = activity;
  c.terminal_open = true;
  c.tab = api::ConversationTab{"t-" + c.id, 1, "", api::LabelSource::Agent, 0};
  return c;
}

api::SpaceSummary space(std::string id, std::string name) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

// Two spaces; an agent that needs the user on i-3, one working alone, one idle alone; issues in
// Backlog, Todo (urgent, urgent, low) and In review.
board::BoardRecords demo() {
  board::BoardRecords r;
  r.spaces = {space("s-web", "web"), space("s-api", "api")};
  r.conversations = {conversation("c-ask", "s-web", api::AgentActivity::Blocked),
                     conversation("c-run", "s-api", api::AgentActivity::Working),
                     conversation("c-idle", "s-api", api::AgentActivity::Idle)};
  r.conversations[1].last_action = "Bash: npm test";
  r.workspace_names = {{"w-demo", "Demo"}};
  std::vector<api::IssueEntry> list{issue("i-1", api::IssueStatus::Backlog), issue("i-2", api::IssueStatus::Todo, api::IssuePriority::Urgent),
                                    issue("i-3", api::IssueStatus::Todo), issue("i-4", api::IssueStatus::Todo, api::IssuePriority::Urgent),
                                    issue("i-5", api::IssueStatus::Todo, api::IssuePriority::Low),
                                    issue("i-6", api::IssueStatus::InReview), issue("i-7", api::IssueStatus::InReview)};
  for (std::size_t i = 0; i < list.size(); ++i) list[i].position = static_cast<double>(i);
  list[2].links.push_back(api::IssueConversationLink{"c-ask"});
  r.issues = list;
  return r;
}

std::vector<json::Value> requests_to(std::string_view method, std::string_view path) {
  std::vector<json::Value> out;
  json::Value log = hub().requests();
  for (const auto& e : log.as_array()) {
    std::string target = e.find("target")->as_string();
    if (e.find("method")->as_string() == method && target.substr(0, target.find('?')) == path) out.push_back(e);
  }
  return out;
}

json::Value body_of(const json::Value& request) { return *json::parse(request.find("body")->as_string()); }

std::string issue_json(const std::string& id) {
  return R"({"id":")" + id + R"(","identifier":"DEMO-9","workspaceId":"w-demo","number":9,"title":"Moved","status":"in_review",)"
         R"("priority":"urgent","labelIds":[],"parentId":null,"links":[],"position":1,"dueDate":null,"estimate":null,)"
         R"("createdBy":"owner","reviewedAt":null,"createdAt":1,"updatedAt":1,"completedAt":null,"archivedAt":null})";
}

// The hub answers a move of `id` with the issue.
void answer_moves(const std::string& id) {
  hub().add_route(R"({"method":"POST","path":"/api/issues/)" + id + R"(/move","body":)" + issue_json(id) + "}");
}

struct BoardTest : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(hub().started());
    hub().reset();
    f->t.platform().windows.back()->resize({gui::px(1720), gui::px(900)});  // the six columns side by side
    f->t.app().update([&](gui::App& cx) {
      board = AgentsKanban::make(cx, client(), prefs());
      events = cx.subscribe_entity<app::PageRequest>(board.id(), [this](gui::App&, const app::PageRequest& r) { seen.push_back(r); });
    });
    settle([&] { return me().loads > 0; });
  }
  void TearDown() override { settle([] { return false; }, 20); }

  TempFolder dir{"corvex-views-board"};
  gui::Entity<AgentsKanban> board;
  gui::Subscription events;
  std::vector<app::PageRequest> seen;
  // Something else of the window that can hold the keys, as the rest of the program does.
  std::optional<gui::FocusHandle> elsewhere;
  std::unique_ptr<views_test::Fixture> f = std::make_unique<views_test::Fixture>([this](gui::Window&, gui::App& cx) {
    if (!elsewhere) elsewhere = cx.focus_handle();
    auto box = gui::div().w(gui::px(1700)).h(gui::px(900)).flex().flex_col();
    box.child(gui::div().id("board-elsewhere").absolute().size(gui::px(1)).track_focus(*elsewhere));
    if (board) box.child(gui::AnyView(board));
    return gui::AnyElement(std::move(box));
  });

  std::filesystem::path prefs() const { return dir / "corvex-desktop.agents-view.json"; }
  const AgentsKanban& me() { return board.read(f->t.app()); }
  void hand(board::BoardRecords r) {
    board.update(f->t.app(), [&](AgentsKanban& b, gui::Context<AgentsKanban>& c) { b.set_records(std::move(r), c); });
    f->redraw();
  }
  void settle(const std::function<bool()>& done, int rounds = 400) {
    for (int i = 0; i < rounds && !done(); ++i) {
      f->redraw();
      std::this_thread::sleep_for(5ms);
    }
    f->redraw();
  }
  bool shows(std::string_view id) { return f->w->bounds_of(id).has_value(); }
  std::string text(std::string_view id) {
    auto b = f->w->bounds_of(id);
    return b ? views_test::without_spaces(views_test::text_in(f->w->scene(), *b)) : "";
  }
  // Whether card `card` is drawn inside the body of `column` (lane "all").
  bool in_column(const std::string& card, const std::string& column) {
    auto c = f->w->bounds_of("kanban-card-" + card);
    auto b = f->w->bounds_of("kanban-column-" + column + "-all");
    return c && b && b->contains(c->center());
  }
  template <class R>
  std::vector<R> seen_of() {
    std::vector<R> out;
    for (const auto& r : seen)
      if (const auto* x = std::get_if<R>(&r)) out.push_back(*x);
    return out;
  }
  void keys(std::string_view k) {
    f->window().focus(me().focus);
    f->w->simulate_keystrokes(k);
    f->redraw();
  }
};

TEST_F(BoardTest, CardsStandInTheirColumnsUnderCountedHeaders) {
  hand(demo());
  EXPECT_TRUE(in_column("issue:i-1", "backlog"));
  EXPECT_TRUE(in_column("issue:i-3", "needs-you"));  // its agent needs the user, whatever its status
  EXPECT_TRUE(in_column("c-run", "working"));
  EXPECT_TRUE(in_column("issue:i-6", "in-review"));
  EXPECT_FALSE(shows("kanban-card-c-ask"));  // taken by its issue
  EXPECT_FALSE(shows("kanban-card-c-idle"));  // the idle part starts folded
  EXPECT_EQ(text("kanban-idle-all"), "Idle1");
  EXPECT_EQ(text("kanban-header-todo"), "Todo3");
  EXPECT_EQ(text("kanban-header-working"), "Working2");  // the idle card counts
  // Todo: urgent first, then by position.
  auto y = [&](const char* id) { return f->bounds(std::string("kanban-card-") + id).origin.y.value; };
  EXPECT_LT(y("issue:i-2"), y("issue:i-4"));
  EXPECT_LT(y("issue:i-4"), y("issue:i-5"));
  EXPECT_TRUE(shows("kanban-lock-issue:i-3"));
  EXPECT_FALSE(shows("kanban-lock-issue:i-2"));
  EXPECT_NE(text("kanban-card-c-run").find("Bashnpmtest"), std::string::npos);
  // The demo host allows six agents at once; three are live.
  EXPECT_EQ(text("kanban-wip"), "3of6agentsrunning");
  EXPECT_EQ(requests_to("GET", "/api/preferences").size(), 1u);
  EXPECT_EQ(requests_to("GET", "/api/agent-options").size(), 1u);

  f->w->simulate_click("kanban-idle-all");
  f->redraw();
  EXPECT_TRUE(in_column("c-idle", "working"));
  EXPECT_TRUE(agents_view::read(state::KeyedFile(prefs())).idle_open);
}

// A title longer than two lines of its card ends the second line in an ellipsis inside the card.
TEST_F(BoardTest, ALongTitleIsCutAfterTwoLinesWithAnEllipsis) {
  board::BoardRecords r = demo();
  (*r.issues)[0].title = "Cover the expired-session redirect with a test that signs in, waits out the session and follows the redirect";
  hand(std::move(r));
  const auto card = f->bounds("kanban-card-issue:i-1");
  const std::string shown = text("kanban-card-issue:i-1");
  EXPECT_NE(shown.find("Coverthe"), std::string::npos);
  EXPECT_EQ(shown.find("followstheredirect"), std::string::npos);
  // The last glyph painted is the ellipsis, not a letter of the title.
  ASSERT_FALSE(shown.empty());
  EXPECT_FALSE(std::isalnum(static_cast<unsigned char>(shown.back()))) << shown;
  // Nothing of the title is painted beyond the card's right edge.
  const gui::Bounds<gui::Pixels> right_of{{card.right(), card.origin.y}, {gui::px(6), card.size.height}};
  EXPECT_EQ(views_test::text_in(f->w->scene(), right_of), "");
}

// A column of hundreds of cards builds those near the view; the rest keep their place, so the
// scroll reaches the last card and comes back to the first where it was.
TEST_F(BoardTest, ALongColumnBuildsTheCardsNearTheViewAndScrollsThroughAll) {
  board::BoardRecords r;
  r.spaces = {space("s-web", "web")};
  r.issues.emplace();
  for (int i = 0; i < 300; ++i) {
    r.issues->push_back(issue("i-" + std::to_string(i), api::IssueStatus::Backlog));
    r.issues->back().position = i;
  }
  hand(r);
  f->redraw();
  auto built = [&] {
    std::size_t n = 0;
    for (int i = 0; i < 300; ++i) n += shows("kanban-card-issue:i-" + std::to_string(i));
    return n;
  };
  ASSERT_TRUE(shows("kanban-card-issue:i-0"));
  const float first_y = f->bounds("kanban-card-issue:i-0").origin.y.value;
  EXPECT_FALSE(shows("kanban-card-issue:i-299"));
  EXPECT_LT(built(), 100u);

  auto scroll = [&](float lines) {
    for (int i = 0; i < 3; ++i) {
      f->w->simulate_scroll("kanban-scroll", gui::ScrollDelta::of_lines(0, lines));
      f->redraw();
    }
  };
  scroll(-100000);
  ASSERT_TRUE(shows("kanban-card-issue:i-299"));
  EXPECT_TRUE(f->bounds("kanban-scroll").contains(f->bounds("kanban-card-issue:i-299").center()));
  EXPECT_LT(f->bounds("kanban-card-issue:i-298").origin.y, f->bounds("kanban-card-issue:i-299").origin.y);
  EXPECT_FALSE(shows("kanban-card-issue:i-0"));
  EXPECT_LT(built(), 100u);

  scroll(100000);
  ASSERT_TRUE(shows("kanban-card-issue:i-0"));
  EXPECT_FLOAT_EQ(f->bounds("kanban-card-issue:i-0").origin.y.value, first_y);

  // The selected card stays built wherever the scroll is, in its place.
  f->w->simulate_click("kanban-card-issue:i-1");
  f->redraw();
  const float second_y = f->bounds("kanban-card-issue:i-1").origin.y.value;
  scroll(-100000);
  EXPECT_TRUE(shows("kanban-card-issue:i-1"));
  EXPECT_FALSE(shows("kanban-card-issue:i-0"));
  EXPECT_FALSE(shows("kanban-card-issue:i-2"));
  scroll(100000);
  EXPECT_FLOAT_EQ(f->bounds("kanban-card-issue:i-1").origin.y.value, second_y);
}

// Done keeps its newest thirty cards and says how many more there are; with lanes the line goes.
TEST_F(BoardTest, DoneCountsTheCardsItLeavesOut) {
  board::BoardRecords r;
  r.spaces = {space("s-web", "web")};
  r.issues.emplace();
  for (int i = 0; i < 33; ++i) r.issues->push_back(issue("i-" + std::to_string(i), api::IssueStatus::Done));
  hand(r);
  EXPECT_EQ(text("kanban-header-done"), "Done30");  // the cards shown
  for (int i = 0; i < 3; ++i) {
    f->w->simulate_scroll("kanban-scroll", gui::ScrollDelta::of_lines(0, -100000));
    f->redraw();
  }
  EXPECT_EQ(text("kanban-done-more"), "and3more");
  f->w->simulate_click("kanban-lanes");
  f->redraw();
  for (int i = 0; i < 3; ++i) {
    f->w->simulate_scroll("kanban-scroll", gui::ScrollDelta::of_lines(0, -100000));
    f->redraw();
  }
  ASSERT_TRUE(agents_view::read(state::KeyedFile(prefs())).lanes);
  EXPECT_FALSE(shows("kanban-done-more"));
}

// An issue's footer shows the chips of its first three agents and counts the others.
TEST_F(BoardTest, AnIssueShowsThreeAgentChipsAndCountsTheRest) {
  for (const int n : {3, 4, 6}) {
    SCOPED_TRACE(n);
    auto r = demo();
    auto& links = (*r.issues)[2].links;  // i-3, whose agent needs the user
    links.clear();
    for (int i = 0; i < n; ++i) {
      r.conversations.push_back(conversation("c-team" + std::to_string(i), "s-web", api::AgentActivity::Working));
      links.push_back(api::IssueConversationLink{"c-team" + std::to_string(i)});
    }
    hand(r);
    settle([&] { return shows("kanban-agent-c-team0"); });
    for (int i = 0; i < n; ++i) EXPECT_EQ(shows("kanban-agent-c-team" + std::to_string(i)), i < 3) << i;
    const std::string shown = text("kanban-card-issue:i-3");
    const std::string more = "+" + std::to_string(n - 3);
    EXPECT_EQ(shown.find('+'), n > 3 ? shown.find(more) : std::string::npos) << shown;
    EXPECT_EQ(shown.find(more) != std::string::npos, n > 3) << shown;
  }
}

TEST_F(BoardTest, AnEmptyWorkspaceShowsOnlyTheEmptyState) {
  board::BoardRecords r;
  r.spaces = {space("s-web", "web")};
  r.issues.emplace();
  hand(r);
  EXPECT_NE(text("kanban").find("Nothingontheboard"), std::string::npos);
  EXPECT_FALSE(shows("kanban-lanes"));
  EXPECT_FALSE(shows("kanban-scroll"));
}

TEST_F(BoardTest, DropsSaveMovesInTheirOrder) {
  hand(demo());
  // A low card dropped on the slot of the second urgent one: the priority first, then the move.
  hub().add_route(R"({"method":"PATCH","path":"/api/issues/i-5","body":)" + issue_json("i-5") + "}");
  answer_moves("i-5");
  f->w->simulate_drag("kanban-card-issue:i-5", "kanban-card-issue:i-4");
  settle([&] { return !requests_to("POST", "/api/issues/i-5/move").empty(); });
  auto patch = requests_to("PATCH", "/api/issues/i-5");
  auto move = requests_to("POST", "/api/issues/i-5/move");
  ASSERT_EQ(patch.size(), 1u);
  ASSERT_EQ(move.size(), 1u);
  EXPECT_LT(patch[0].find("seq")->get_double(), move[0].find("seq")->get_double());
  EXPECT_EQ(body_of(patch[0]).find("priority")->as_string(), "urgent");
  EXPECT_EQ(body_of(move[0]).find("beforeId")->as_string(), "i-4");
  EXPECT_FALSE(body_of(move[0]).find("status"));
  settle([&] { return !seen_of<app::page_request::IssueChanged>().empty(); });
  EXPECT_EQ(seen_of<app::page_request::IssueChanged>().size(), 1u);
  EXPECT_FALSE(me().dragging);
  EXPECT_FALSE(me().drop_target);

  // Into In review below its last card: appended with the new status, no priority.
  answer_moves("i-2");
  f->w->simulate_drag("kanban-card-issue:i-2", "kanban-column-in-review-all");
  settle([&] { return !requests_to("POST", "/api/issues/i-2/move").empty(); });
  json::Value sent = body_of(requests_to("POST", "/api/issues/i-2/move").at(0));
  EXPECT_TRUE(sent.find("beforeId")->is_null());
  EXPECT_EQ(sent.find("status")->as_string(), "in_review");
  EXPECT_TRUE(requests_to("PATCH", "/api/issues/i-2").empty());

  // Needs you takes nothing; a card that follows its agent is no drag source.
  f->w->simulate_drag("kanban-card-issue:i-1", "kanban-column-needs-you-all");
  f->w->simulate_drag("kanban-card-issue:i-3", "kanban-column-backlog-all");
  settle([] { return false; }, 20);
  EXPECT_TRUE(requests_to("POST", "/api/issues/i-1/move").empty());
  EXPECT_TRUE(requests_to("POST", "/api/issues/i-3/move").empty());
}

// The quad drawn as the frame of element `id`: the one at its bounds, painted last.
const gui::Quad& frame_of(gui::TestWindow& w, std::string_view id) {
  static const gui::Quad kNone;
  auto b = w.bounds_of(id);
  if (!b) return kNone;
  const float s = w.window().scale_factor();
  const gui::Quad* found = &kNone;
  for (const auto& q : w.scene().quads())
    if (std::abs(q.bounds.origin.x - b->origin.x.value * s) < 1 && std::abs(q.bounds.origin.y - b->origin.y.value * s) < 1 &&
        std::abs(q.bounds.size.width - b->size.width.value * s) < 1 && std::abs(q.bounds.size.height - b->size.height.value * s) < 1)
      found = &q;
  return *found;
}

TEST_F(BoardTest, ADraggedCardShowsWhereItWouldLand) {
  hand(demo());
  auto from = f->w->center_of("kanban-card-issue:i-1");
  f->w->simulate_drag_to(from, f->w->center_of("kanban-column-working-all"), false);
  f->redraw();
  EXPECT_EQ(me().dragging, "issue:i-1");
  EXPECT_EQ(text("kanban-start-hint"), "Startsanagentonclaude:work");
  // The dragged card stays in its column, dimmed; the column it would land in is tinted.
  EXPECT_NEAR(frame_of(*f->w, "kanban-card-issue:i-1").opacity, 0.4f, 0.01f);
  const auto& pal = theme::palette();
  const gui::Hsla tint = ui::with_alpha(pal.accent, 0.05f);
  auto tinted = [&](const char* body) {
    const gui::Quad& q = frame_of(*f->w, body);
    return !q.background.is_transparent() && views_test::same_color(q.background.solid, tint);
  };
  EXPECT_TRUE(tinted("kanban-column-working-all"));
  EXPECT_FALSE(tinted("kanban-column-todo-all"));
  // Needs you takes nothing: it never becomes the place, and Working no longer shows itself as
  // one while the pointer is away from it.
  f->w->simulate_mouse_move(f->w->center_of("kanban-column-needs-you-all"), gui::MouseButton::Left);
  f->redraw();
  EXPECT_FALSE(me().drop_target);
  EXPECT_FALSE(tinted("kanban-column-needs-you-all"));
  EXPECT_FALSE(tinted("kanban-column-working-all"));
  EXPECT_FALSE(shows("kanban-start-hint"));
  // Nor over the column headers, between the columns and their places.
  f->w->simulate_mouse_move(f->w->center_of("kanban-column-working-all"), gui::MouseButton::Left);
  f->redraw();
  ASSERT_TRUE(me().drop_target);
  f->w->simulate_mouse_move(f->w->center_of("kanban-header-working"), gui::MouseButton::Left);
  f->redraw();
  EXPECT_FALSE(me().drop_target);
  EXPECT_FALSE(tinted("kanban-column-working-all"));
  // Over a card's slot: a gap opens above that card.
  const float before = f->bounds("kanban-card-issue:i-4").origin.y.value;
  f->w->simulate_mouse_move(f->w->center_of("kanban-slot-issue:i-4"), gui::MouseButton::Left);
  f->redraw();
  ASSERT_TRUE(me().drop_target);
  EXPECT_EQ(me().drop_target->index, 1u);
  EXPECT_NEAR(f->bounds("kanban-card-issue:i-4").origin.y.value - before, 32, 0.5);
  // Released outside any column: nothing moves and the marks go.
  f->w->simulate_mouse_up({gui::px(5), gui::px(5)});
  f->redraw();
  f->redraw();
  EXPECT_FALSE(me().dragging);
  EXPECT_FALSE(me().drop_target);
  settle([] { return false; }, 20);
  EXPECT_TRUE(requests_to("POST", "/api/issues/i-1/move").empty());
}

// A column takes a card anywhere under its header, not only where its cards are: dropped low in
// the empty part of Backlog, the card is moved there, at the end.
TEST_F(BoardTest, ACardDroppedLowInAShortColumnLandsThere) {
  hand(demo());
  answer_moves("i-6");
  const auto scroll = f->bounds("kanban-scroll");
  const gui::Point<gui::Pixels> low{f->w->center_of("kanban-header-backlog").x, scroll.bottom() - gui::px(40)};
  ASSERT_GT(low.y, f->bounds("kanban-card-issue:i-1").bottom() + gui::px(200));
  f->w->simulate_drag_to(f->w->center_of("kanban-card-issue:i-6"), low, false);
  f->redraw();
  ASSERT_TRUE(me().drop_target);
  EXPECT_EQ(me().drop_target->column, agent_board::Backlog);
  f->w->simulate_mouse_up(low);
  settle([&] { return !requests_to("POST", "/api/issues/i-6/move").empty(); });
  auto moves = requests_to("POST", "/api/issues/i-6/move");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_TRUE(body_of(moves[0]).find("beforeId")->is_null());
  EXPECT_EQ(body_of(moves[0]).find("status")->as_string(), "backlog");
}

TEST_F(BoardTest, AFailedMoveShowsItsNotice) {
  hand(demo());
  hub().add_route(R"({"method":"POST","path":"/api/issues/i-1/move","status":500,"body":{"error":"boom"}})");
  f->w->simulate_drag("kanban-card-issue:i-1", "kanban-column-todo-all");
  settle([&] {
    return views_test::without_spaces(views_test::all_text(f->w->scene())).find("Issuemovenotsaved") != std::string::npos;
  });
  EXPECT_NE(views_test::without_spaces(views_test::all_text(f->w->scene())).find("Issuemovenotsaved:theserverdidnotanswer."),
            std::string::npos);
  EXPECT_EQ(body_of(requests_to("POST", "/api/issues/i-1/move").at(0)).find("status")->as_string(), "todo");
  EXPECT_TRUE(seen_of<app::page_request::IssueChanged>().empty());
}

TEST_F(BoardTest, DroppingOnDoneAsksFirst) {
  auto r = demo();
  (*r.issues)[0].links.push_back(api::IssuePrLink{"s-web", 12, "https://gitlab.example.com/acme/web/-/merge_requests/12"});
  hand(r);
  f->w->simulate_drag("kanban-card-issue:i-1", "kanban-column-done-all");
  f->redraw();
  ASSERT_EQ(f->dialogs(), 1u);
  EXPECT_EQ(text("done-message"), "Itsmergerequest!12shouldbemergedorclosedontheforgefirst.");
  EXPECT_NE(views_test::without_spaces(views_test::all_text(f->w->scene())).find("FinishDEMO-1?"), std::string::npos);
  EXPECT_TRUE(requests_to("POST", "/api/issues/i-1/move").empty());
  f->w->simulate_click("done-cancel");
  settle([] { return false; }, 20);
  EXPECT_EQ(f->dialogs(), 0u);
  EXPECT_TRUE(requests_to("POST", "/api/issues/i-1/move").empty());

  answer_moves("i-1");
  f->w->simulate_drag("kanban-card-issue:i-1", "kanban-column-done-all");
  f->redraw();
  f->w->simulate_click("done-canceled");
  settle([&] { return !requests_to("POST", "/api/issues/i-1/move").empty(); });
  EXPECT_EQ(f->dialogs(), 0u);
  json::Value sent = body_of(requests_to("POST", "/api/issues/i-1/move").at(0));
  EXPECT_TRUE(sent.find("beforeId")->is_null());
  EXPECT_EQ(sent.find("status")->as_string(), "canceled");

  // Enter, with no button focused, takes the primary choice: merged, done.
  f->w->simulate_drag("kanban-card-issue:i-1", "kanban-column-done-all");
  f->redraw();
  ASSERT_EQ(f->dialogs(), 1u);
  f->w->simulate_keystrokes("enter");
  settle([&] { return requests_to("POST", "/api/issues/i-1/move").size() > 1; });
  EXPECT_EQ(f->dialogs(), 0u);
  ASSERT_EQ(requests_to("POST", "/api/issues/i-1/move").size(), 2u);
  EXPECT_EQ(body_of(requests_to("POST", "/api/issues/i-1/move").at(1)).find("status")->as_string(), "done");
  EXPECT_TRUE(seen_of<app::page_request::Open>().empty());
}

TEST_F(BoardTest, KeysAndClicksOpenAndStart) {
  hand(demo());
  // Arrows walk the cards; Backlog's one card first.
  keys("down");
  EXPECT_EQ(me().selected, "issue:i-1");
  keys("right");
  EXPECT_EQ(me().selected, "issue:i-2");
  keys("ctrl-s");
  EXPECT_TRUE(seen_of<app::page_request::StartAgent>().empty());
  keys("shift-s");
  auto started = seen_of<app::page_request::StartAgent>();
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].issue.id, "i-2");
  // The default tool's one account in the demo catalogue.
  EXPECT_EQ(started[0].preferred, "claude:work");
  EXPECT_EQ(started[0].seats, std::vector<std::string>{"claude:work"});
  keys("enter");
  auto opened = seen_of<app::page_request::Open>();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].location, state::PageLocation(state::page::Issue{"i-2"}));

  // A chip opens its agent, not the issue; an agent card opens its agent.
  f->w->simulate_click("kanban-agent-c-ask");
  f->redraw();
  EXPECT_EQ(seen_of<app::page_request::Open>().size(), 1u);
  auto revealed = seen_of<app::page_request::Reveal>();
  ASSERT_EQ(revealed.size(), 1u);
  EXPECT_EQ(revealed[0].conversation, "c-ask");
  EXPECT_EQ(revealed[0].tab, "t-c-ask");
  f->w->simulate_click("kanban-card-c-run");
  f->redraw();
  EXPECT_EQ(me().selected, "c-run");
  ASSERT_EQ(seen_of<app::page_request::Reveal>().size(), 2u);
  EXPECT_EQ(seen_of<app::page_request::Reveal>()[1].space, "s-api");
  keys("s");  // an agent card starts nothing
  EXPECT_EQ(seen_of<app::page_request::StartAgent>().size(), 1u);
}

// The colour of the border drawn around element `id`.
std::optional<gui::Rgba> border_of(gui::TestWindow& w, std::string_view id) {
  auto b = w.bounds_of(id);
  if (!b) return std::nullopt;
  const float s = w.window().scale_factor();
  for (const auto& q : w.scene().quads())
    if (q.border_widths.top > 0 && std::abs(q.bounds.origin.x - b->origin.x.value * s) < 1 &&
        std::abs(q.bounds.origin.y - b->origin.y.value * s) < 1 && std::abs(q.bounds.size.width - b->size.width.value * s) < 1)
      return q.border_colors.top;
  return std::nullopt;
}

// The selected card, by a press or by the arrows, is framed in the accent colour; the others in
// the line colour.
// A click on a card opens it, so the arrows must be reachable without one: a click on the
// board's empty part gives it the keys, and the arrows then walk its cards.
TEST_F(BoardTest, AClickOnTheBoardsEmptyPartGivesItTheArrows) {
  hand(demo());
  f->window().focus(*elsewhere);
  f->w->simulate_keystrokes("down");
  f->redraw();
  ASSERT_FALSE(me().selected);  // the keys are another's
  const auto scroll = f->bounds("kanban-scroll");
  const gui::Point<gui::Pixels> empty{f->w->center_of("kanban-header-backlog").x, scroll.bottom() - gui::px(40)};
  f->w->simulate_mouse_down(empty);
  f->w->simulate_mouse_up(empty);
  f->redraw();
  EXPECT_TRUE(seen.empty());
  f->w->simulate_keystrokes("down");
  f->redraw();
  EXPECT_EQ(me().selected, "issue:i-1");
  f->w->simulate_keystrokes("right");
  f->redraw();
  EXPECT_EQ(me().selected, "issue:i-2");
}

TEST_F(BoardTest, TheSelectedCardWearsTheAccentBorder) {
  hand(demo());
  const auto& pal = theme::palette();
  auto framed = [&](const char* card) {
    auto c = border_of(*f->w, std::string("kanban-card-") + card);
    return c && views_test::same_color(*c, pal.accent) ? std::string("accent")
           : c && views_test::same_color(*c, pal.line)  ? std::string("line")
                                                         : std::string("none");
  };
  EXPECT_EQ(framed("issue:i-1"), "line");
  f->w->simulate_mouse_down(f->bounds("kanban-card-issue:i-1").center());
  f->w->simulate_mouse_up(f->bounds("kanban-card-issue:i-1").center());
  f->redraw();
  EXPECT_EQ(framed("issue:i-1"), "accent");
  keys("right");
  EXPECT_EQ(framed("issue:i-1"), "line");
  EXPECT_EQ(framed("issue:i-2"), "accent");
}

// A conversation with two of its four steps done: the ring's circle in the line colour, and the
// accent arc from the top clockwise over half the turn, ending at the bottom.
TEST_F(BoardTest, TheProgressRingCoversTheDoneShareOfItsCircle) {
  auto r = demo();
  r.conversations[1].steps = {{"a", true}, {"b", true}, {"c", false}, {"d", false}};
  hand(r);
  ASSERT_NE(text("kanban-card-c-run").find("2/4"), std::string::npos) << text("kanban-card-c-run");
  const auto card = f->bounds("kanban-card-c-run");
  const float s = f->window().scale_factor();
  const auto& pal = theme::palette();
  std::vector<const gui::Path*> circles, arcs;
  for (const auto& path : f->w->scene().paths()) {
    const auto b = path.bounds();
    if (path.mode != gui::Path::Mode::Stroke || path.contours.size() != 1 || b.origin.x < card.origin.x.value * s ||
        b.origin.x > card.right().value * s || b.origin.y < card.origin.y.value * s || b.origin.y > card.bottom().value * s)
      continue;
    if (path.contours[0].size() == 49 && views_test::same_color(path.color, pal.line)) circles.push_back(&path);
    if (views_test::same_color(path.color, pal.accent)) arcs.push_back(&path);
  }
  ASSERT_EQ(circles.size(), 1u);
  ASSERT_EQ(arcs.size(), 1u);
  const auto& arc = arcs[0]->contours[0];
  ASSERT_EQ(arc.size(), 25u);  // 24 segments for half of 48
  const auto c = circles[0]->bounds();
  const float mid_x = c.origin.x + c.size.width / 2;
  EXPECT_NEAR(arc.front().x, mid_x, 0.5f * s);  // the top
  EXPECT_LT(arc.front().y, c.origin.y + c.size.height / 2);
  EXPECT_GT(arc[12].x, mid_x);  // clockwise: through the right side
  EXPECT_NEAR(arc.back().x, mid_x, 0.5f * s);  // to the bottom
  EXPECT_GT(arc.back().y, c.origin.y + c.size.height / 2);
}

TEST_F(BoardTest, LanesBySpaceKeepTheOtherPreferences) {
  // Another view's keys, set through the file's store before the board's toggle.
  agents_view::set_view(f->t.app(), prefs(), agents_view::AgentsView::Kanban);
  agents_view::set_flag(f->t.app(), prefs(), agents_view::Flag::History, true);
  auto r = demo();
  (*r.issues)[0].links.push_back(api::IssueSpaceLink{"s-gone"});
  r.spaces[1].kind = api::SpaceKind::Brain;  // the documents space, by its role rather than its name
  hand(r);
  f->w->simulate_click("kanban-lanes");
  f->redraw();
  auto now = agents_view::read(state::KeyedFile(prefs()));
  EXPECT_TRUE(now.lanes);
  EXPECT_TRUE(now.history);
  EXPECT_EQ(now.view, agents_view::AgentsView::Kanban);
  // First appearance, columns left to right: the removed space (Backlog), none (Todo), web, api.
  std::vector<std::pair<float, std::string>> lanes;
  for (const char* l : {"s-gone", "none", "s-web", "s-api"})
    if (auto b = f->w->bounds_of(std::string("kanban-lane-") + l)) lanes.emplace_back(b->origin.y.value, text(std::string("kanban-lane-") + l));
  std::sort(lanes.begin(), lanes.end());
  ASSERT_EQ(lanes.size(), 4u);
  const char* titles[] = {"Removedspace", "web", "Documents", "Nospace"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(lanes[i].second.rfind(titles[i], 0), 0u) << lanes[i].second;
  EXPECT_TRUE(shows("kanban-column-done-none"));  // every lane has all six bodies
}

// With many lanes, those below the view are not built, not even before any has been drawn: the
// lanes toggled on show the first lanes only, and the scroll still reaches the last one.
TEST_F(BoardTest, ManyLanesBuildOnlyThoseNearTheView) {
  board::BoardRecords r;
  r.issues.emplace();
  for (int s = 0; s < 60; ++s) {
    const std::string id = "s-" + std::to_string(s);
    r.spaces.push_back(space(id, "space " + std::to_string(s)));
    for (int i = 0; i < 3; ++i) {
      r.issues->push_back(issue("i-" + std::to_string(s * 3 + i), api::IssueStatus::Todo));
      r.issues->back().position = s * 3 + i;
      r.issues->back().links.push_back(api::IssueSpaceLink{id});
    }
  }
  hand(r);
  f->w->simulate_click("kanban-lanes");
  f->w->draw();  // the first frame with lanes, before any lane's height is known
  auto built = [&] {
    std::size_t n = 0;
    for (int s = 0; s < 60; ++s) n += shows("kanban-lane-s-" + std::to_string(s));
    return n;
  };
  EXPECT_TRUE(shows("kanban-lane-s-0"));
  EXPECT_FALSE(shows("kanban-lane-s-59"));
  EXPECT_LT(built(), 20u);
  f->redraw();
  EXPECT_LT(built(), 20u);
  for (int i = 0; i < 6; ++i) {
    f->w->simulate_scroll("kanban-scroll", gui::ScrollDelta::of_lines(0, -100000));
    f->redraw();
  }
  ASSERT_TRUE(shows("kanban-lane-s-59"));
  EXPECT_TRUE(f->bounds("kanban-scroll").contains(f->bounds("kanban-card-issue:i-179").center()));
  EXPECT_FALSE(shows("kanban-lane-s-0"));
  EXPECT_LT(built(), 20u);
}

TEST_F(BoardTest, AChangeFlashesItsCardAndTheNeedsYouHeader) {
  auto r = demo();
  hand(r);
  EXPECT_TRUE(me().motion.state_marks.empty());  // the first rebuild with issues flashes nothing
  r.conversations[1].activity = api::AgentActivity::Blocked;
  hand(r);
  EXPECT_TRUE(me().motion.state_marks.count("c-run"));
  EXPECT_TRUE(me().motion.state_marks.count("column:needs-you"));
  EXPECT_TRUE(in_column("c-run", "needs-you"));
  f->t.advance_clock(620ms);
  f->redraw();
  EXPECT_TRUE(me().motion.state_marks.empty());

  // With reduced motion only the card flashes, not the column too.
  f->t.app().set_reduced_motion(true);
  r.conversations[2].activity = api::AgentActivity::Blocked;
  hand(r);
  EXPECT_TRUE(me().motion.state_marks.count("c-idle"));
  EXPECT_FALSE(me().motion.state_marks.count("column:needs-you"));
  f->t.app().set_reduced_motion(false);
}

// A push is made into the board's model off the main thread: the board shows what it had until the
// model is swapped in, a later push supersedes an earlier one, and a model made for an older push,
// or for records equal to those shown, changes nothing.
TEST_F(BoardTest, APushShowsOnceBuiltAndTheNewestPushWins) {
  hand(demo());
  auto first = demo(), second = demo();
  first.issues->push_back(issue("i-8", api::IssueStatus::Backlog));
  second.issues->push_back(issue("i-9", api::IssueStatus::Todo));
  std::optional<agent_board::BoardInput> stale;
  board.update(f->t.app(), [&](AgentsKanban& b, gui::Context<AgentsKanban>& c) {
    b.set_records(first, c);
    stale = b.board_input();
    b.set_records(second, c);
  });
  f->window().refresh();
  f->w->draw();
  EXPECT_TRUE(in_column("issue:i-1", "backlog"));
  EXPECT_FALSE(shows("kanban-card-issue:i-8"));
  EXPECT_FALSE(shows("kanban-card-issue:i-9"));
  EXPECT_EQ(text("kanban-header-todo"), "Todo3");

  f->redraw();
  EXPECT_TRUE(in_column("issue:i-9", "todo"));
  EXPECT_FALSE(shows("kanban-card-issue:i-8"));
  EXPECT_EQ(text("kanban-header-todo"), "Todo4");

  // The first push's model, made late, is dropped.
  board.update(f->t.app(), [&](AgentsKanban& b, gui::Context<AgentsKanban>& c) { b.take_board(agent_board::derive_board(*stale), c); });
  f->redraw();
  EXPECT_TRUE(in_column("issue:i-9", "todo"));
  EXPECT_FALSE(shows("kanban-card-issue:i-8"));

  // The same records again leave the model shown in place.
  const auto* shown = me().model.get();
  hand(second);
  EXPECT_EQ(me().model.get(), shown);
  EXPECT_FALSE(me().pending_records);
}

}  // namespace
