// The attention tables, the notification diff and compose, the notice cards and the sound events.
#include <gtest/gtest.h>

#include "state/app/attention.h"

namespace {

using namespace attention;
using api::AgentActivity;
constexpr auto Idle = AgentActivity::Idle;
constexpr auto Working = AgentActivity::Working;
constexpr auto Blocked = AgentActivity::Blocked;

// The last activity defaults to 1, so an agent passed again in a later step looks unchanged unless
// a test sets another value.
AgentTarget agent(std::string key, AgentActivity activity, std::optional<std::int64_t> last = 1) {
  AgentTarget a;
  a.key = key;
  a.title = "Agent " + key;
  a.activity = activity;
  a.last_activity = last;
  return a;
}

// The number defaults to 7, which is where "#7" in the expected titles comes from.
PullRequestTarget pull(std::string key, PullState state, bool gitlab = false, std::uint32_t number = 7) {
  return {std::move(key), number, state, "Fix it", gitlab};
}

// The title is "T " plus the key, so expected titles such as "T a0" can be traced back to their
// item.
NotificationItem item_of(Kind kind, std::string key, std::optional<std::string> agent = std::nullopt, bool gitlab = false) {
  NotificationItem i;
  i.kind = kind;
  i.key = key;
  i.title = "T " + key;
  i.body = "B";
  i.agent = agent;
  i.gitlab = gitlab;
  return i;
}

// Runs diffs in a row over one scope, as the root does after each sidebar change.
struct Series {
  // Empty until the first step, which is how diff() knows that there is nothing to compare with
  // yet.
  std::optional<NotificationState> state;
  // Tests change this between steps to stand for a switch to another workspace.
  std::string scope = "w1";
  // Kept between steps, unlike the agents and pulls, which each step passes in full. Tests edit it
  // in place.
  std::vector<PipelineTarget> pipeline;
  // Feeds the state from the previous step into diff() and stores the new one. With pulls_known
  // false it passes a null pointer, which means that the pull requests could not be read; an empty
  // list means that there are none.
  Diff step(std::vector<AgentTarget> agents, std::vector<PullRequestTarget> pulls = {}, bool pulls_known = true) {
    Diff d = diff(state, scope, agents, pulls_known ? &pulls : nullptr, pipeline, false);
    state = d.state;
    return d;
  }
};

std::vector<std::string> titles(const std::vector<NotificationItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.title);
  return out;
}

}  // namespace

// Runs the four table builders over the same input: two conversations that share the id c1 and one
// terminal agent. Conversations come first in the results, so index 2 is the terminal agent.
TEST(AttentionTables, CopyWhatTheNotificationsNeed) {
  api::ConversationSummary c;
  c.id = "c1";
  c.title = "Fixer";
  c.summary = "summary";
  c.last_action = "Edited main.cpp";
  c.pending_request = api::PendingRequest{"r1", "permission", "Run tests?"};
  c.tab = api::ConversationTab{};
  c.tab->id = "t1";
  c.lost_at = 5;
  c.finished_at = 9;
  // Same id, different title: this shows which of two entries wins in the title map below.
  api::ConversationSummary twin = c;
  twin.title = "Later";
  api::ShellAgent s;
  s.pane_id = "p1";
  s.tab_id = "t2";
  s.tool = "claude";
  s.location = "2";
  std::vector<api::ConversationSummary> conversations = {c, twin};
  std::vector<api::ShellAgent> shell = {s};

  std::vector<AgentTarget> targets;
  append_agent_targets(conversations, shell, targets);
  ASSERT_EQ(targets.size(), 3u);
  // The last action is preferred to the summary, which is set as well.
  EXPECT_EQ(targets[0].description, std::optional<std::string>("Edited main.cpp"));
  EXPECT_EQ(targets[0].request_id, std::optional<std::string>("r1"));
  EXPECT_TRUE(targets[0].request_is_permission);
  EXPECT_EQ(targets[2].title, "claude");  // no title: the tool
  EXPECT_EQ(targets[2].description, std::optional<std::string>("In a terminal, tab 2"));
  EXPECT_FALSE(targets[2].last_activity);

  std::vector<AgentSoundSnapshot> snap;
  append_sound_snapshot(conversations, shell, snap);
  // lost_at being set becomes the flag true, and the finish time 9 is carried over. The terminal
  // agent has neither, so its entry is empty and false.
  EXPECT_EQ(snap[0], (AgentSoundSnapshot{9, "c1", true, Idle}));
  EXPECT_EQ(snap[2], (AgentSoundSnapshot{std::nullopt, "p1", false, Idle}));

  std::set<std::string> shown;
  // Without a tab nothing counts as shown. Tab t2 holds just the terminal agent, which is known by
  // its pane id p1; the conversations sit in t1.
  insert_agents_of_tab(conversations, shell, std::nullopt, shown);
  EXPECT_TRUE(shown.empty());
  insert_agents_of_tab(conversations, shell, std::string("t2"), shown);
  EXPECT_EQ(shown, (std::set<std::string>{"p1"}));

  std::unordered_map<std::string, ConversationTitle> titles;
  insert_conversation_titles(conversations, titles);
  // Later entries overwrite earlier ones with the same id.
  EXPECT_EQ(titles.at("c1").title, "Later");
}

// Failing checks count for open and draft pull requests but not for merged ones. Ready needs an
// open one whose checks passed or that has no checks; pending checks or a draft give Other.
TEST(AttentionTables, PullRequestState) {
  using S = api::PullRequestStatus;
  using C = api::ChecksState;
  struct Case {
    S status;
    std::optional<C> checks;
    PullState want;
  };
  const Case cases[] = {
      {S::Open, C::Failing, PullState::ChecksFailed}, {S::Draft, C::Failing, PullState::ChecksFailed},
      {S::Open, C::Passing, PullState::Ready},        {S::Open, std::nullopt, PullState::Ready},
      {S::Open, C::Pending, PullState::Other},        {S::Draft, C::Passing, PullState::Other},
      {S::Merged, C::Failing, PullState::Other},
  };
  for (const auto& c : cases) {
    api::PullRequestSummary pr;
    pr.status = c.status;
    pr.checks = c.checks;
    EXPECT_EQ(pull_state(pr), c.want) << static_cast<int>(c.status);
  }
}

// A blocked agent and a ready pull request would both be news later on, but on the first update
// they are just recorded, so starting the app does not announce everything that was already
// waiting.
TEST(NotificationDiff, FirstUpdateRecordsOnly) {
  Series s;
  Diff d = s.step({agent("a", Blocked)}, {pull("pr1", PullState::Ready)});
  EXPECT_TRUE(d.items.empty());
  EXPECT_TRUE(d.withdraw.empty());
  EXPECT_EQ(s.state->agents.at("a").activity, Blocked);
}

// Follows several agents through successive updates, so each step depends on the state left by the
// one before. What raises an item is a change against that state, and withdraw lists the ids of
// notifications that no longer apply.
TEST(NotificationDiff, AgentsNeedingYouAndFinishing) {
  Series s;
  // The baseline: three agents at work, and d already blocked with last activity 10.
  s.step({agent("a", Working), agent("b", Working), agent("c", Working), agent("d", Blocked, 10)});
  AgentTarget asks = agent("b", Blocked);
  asks.request_id = "q";
  asks.request_text = "Which branch?";
  AgentTarget permission = agent("c", Blocked);
  permission.request_id = "r";
  permission.request_is_permission = true;
  AgentTarget described = agent("a", Idle);
  described.description = "Wrote the tests";
  // d stays blocked, but its last activity moved on: it asks again.
  Diff d = s.step({described, asks, permission, agent("d", Blocked, 11), agent("new", Blocked)});
  EXPECT_EQ(titles(d.items), (std::vector<std::string>{"Agent a finished", "Agent b asks you", "Agent c needs permission",
                                                       "Agent d is waiting for you", "Agent new is waiting for you"}));
  EXPECT_EQ(d.items[0].body, "Wrote the tests");
  EXPECT_EQ(d.items[1].body, "Which branch?");
  // d has no request text, so a fixed sentence stands in for the body.
  EXPECT_EQ(d.items[3].body, "Waiting for your answer");
  EXPECT_EQ(d.items[2].request_id, std::optional<std::string>("r"));

  // Unblocked, seen and vanished agents withdraw what they raised.
  AgentTarget seen = agent("a", Idle);
  seen.seen = true;
  // c is still blocked with the same last activity, 1, so it is neither raised again nor
  // withdrawn. d and new are missing from the list, which counts as gone.
  d = s.step({seen, agent("b", Working), agent("c", Blocked)});
  EXPECT_TRUE(d.items.empty());
  EXPECT_EQ(d.withdraw, (std::vector<std::string>{"corvex:finished:a", "corvex:needsYou:b", "corvex:needsYou:d",
                                                  "corvex:needsYou:new"}));
  // Finishing unseen but waiting raises nothing; an idle agent that stays idle neither.
  AgentTarget waiting = agent("b", Idle);
  // b goes from Working to Idle here, which would normally read as finished; the waiting flag
  // suppresses that.
  waiting.waiting = true;
  d = s.step({seen, waiting, agent("c", Blocked)});
  EXPECT_TRUE(d.items.empty());

  // An agent that finished and then vanished unseen takes its notification with it.
  Series gone;
  // A fresh series, because the first one already holds the records of the other agents.
  gone.step({agent("x", Working)});
  EXPECT_EQ(gone.step({agent("x", Idle)}).items.size(), 1u);
  EXPECT_EQ(gone.step({}).withdraw, std::vector<std::string>{"corvex:finished:x"});
}

TEST(NotificationDiff, PullRequestsAndBatches) {
  Series s;
  // Two batches: b1 is still being integrated and belongs to agent c9; b2 is on main and has no
  // agent.
  s.pipeline = {{"b1", "1.4.0", "integrating", std::string("c9")}, {"b2", "1.5.0", "on_main", std::nullopt}};
  s.step({}, {pull("pr1", PullState::Other), pull("pr2", PullState::Ready), pull("pr3", PullState::Other)});
  // b1 reaching awaiting_test is what raises "1.4.0 is ready to test". Removing b2 in the same
  // step tests its withdrawal.
  s.pipeline[0].state = "awaiting_test";
  s.pipeline.pop_back();
  Diff d = s.step({}, {pull("pr1", PullState::ChecksFailed), pull("pr2", PullState::Other),
                       pull("pr3", PullState::Ready, true, 12)});
  EXPECT_EQ(titles(d.items), (std::vector<std::string>{"Pull request #7 failed its checks", "Merge request !12 is ready",
                                                       "1.4.0 is ready to test"}));
  // The batch's agent travels with the item.
  EXPECT_EQ(d.items[2].agent, std::optional<std::string>("c9"));
  EXPECT_EQ(d.items[2].body, "The pipeline waits for you");
  // pr2 went from ready to merged: withdrawn, nothing announced; b2 vanished while on main.
  EXPECT_EQ(d.withdraw, (std::vector<std::string>{"corvex:pullReady:pr2", "corvex:ownerGate:b2"}));

  // A failed feed keeps the records: nothing withdrawn now, nothing announced again later.
  d = s.step({}, {}, false);
  EXPECT_EQ(d.withdraw, std::vector<std::string>{});
  // pr1 and pr3 return in the states they had before the failed read, so they count as unchanged.
  // pr2 is missing now, but it was last recorded as Other and has nothing to withdraw.
  d = s.step({}, {pull("pr1", PullState::ChecksFailed), pull("pr3", PullState::Ready, true, 12)});
  EXPECT_TRUE(d.items.empty());
  EXPECT_EQ(d.withdraw, std::vector<std::string>{});
}

// A change of scope starts over with a new baseline, yet still withdraws what the old scope had
// recorded. Agent a was merely working, so the ready pull request is the one entry to take back.
TEST(NotificationDiff, ScopeChangeIsABaseline) {
  Series s;
  s.step({agent("a", Working)}, {pull("old", PullState::Ready)});
  s.scope = "w2";
  Diff d = s.step({agent("z", Blocked)}, {pull("new", PullState::Ready), pull("bad", PullState::ChecksFailed)});
  EXPECT_TRUE(d.items.empty());  // the new workspace's items were already there
  EXPECT_EQ(d.withdraw, (std::vector<std::string>{"corvex:pullReady:old"}));
  // After the baseline, the new scope's changes are news again.
  d = s.step({agent("z", Blocked), agent("y", Blocked)}, {pull("new", PullState::Ready), pull("bad", PullState::Ready)});
  // z and new are unchanged and stay silent. y appears blocked, and bad goes from failed checks to
  // ready, so those two are announced.
  EXPECT_EQ(titles(d.items), (std::vector<std::string>{"Agent y is waiting for you", "Pull request #7 is ready"}));
}

TEST(NotificationCompose, CardsDesktopAndSummaries) {
  Preferences prefs;
  struct Case {
    const char* name;
    std::vector<NotificationItem> items;
    ComposeContext context;
    std::vector<std::string> ids;
    // Left empty where a case does not check titles. The ids are compared in every case, so an
    // empty ids list does mean that no desktop notification is expected.
    std::vector<std::string> titles;
    // How many cards are expected inside the window, as opposed to desktop notifications.
    std::size_t notices;
  };
  // Makes n blocked items a0, a1 and so on, each with an agent of the same name, so that the muted
  // and shown sets can pick them out.
  auto blocked = [](int n) {
    std::vector<NotificationItem> v;
    for (int i = 0; i < n; ++i) v.push_back(item_of(Kind::NeedsYou, "a" + std::to_string(i), "a" + std::to_string(i)));
    return v;
  };
  ComposeContext focused;
  focused.focused = true;
  // Copied from focused: the window has the focus and a0 is also on screen, so not even a card is
  // needed.
  ComposeContext shown = focused;
  shown.shown = {"a0"};
  ComposeContext quiet;
  quiet.quiet = true;
  ComposeContext muted;
  muted.muted = {"a1"};
  ComposeContext studio;
  studio.studio = true;
  // Three blocked agents stay separate and a fourth turns them into one summary, while for the
  // other kinds two items are enough. The wording of a summary depends on the mix: GitLab alone
  // gives merge requests, both forges give "pull & merge requests", and studio gives "updates to
  // review". The last case lists the blocked agent last but expects it first, so kinds have a
  // fixed order.
  const Case cases[] = {
      {"three blocked", blocked(3), {}, {"corvex:needsYou:a0", "corvex:needsYou:a1", "corvex:needsYou:a2"}, {}, 0},
      {"four blocked", blocked(4), {}, {"corvex:needsYou:group"}, {"4 agents need you"}, 0},
      {"two finished", {item_of(Kind::Finished, "f1", "f1"), item_of(Kind::Finished, "f2", "f2")}, {},
       {"corvex:finished:group"}, {"2 agents finished"}, 0},
      {"focused cards", blocked(1), focused, {}, {}, 1},
      {"shown tab", blocked(1), shown, {}, {}, 0},
      {"quiet", {item_of(Kind::PullReady, "p")}, quiet, {}, {}, 0},
      {"muted", blocked(2), muted, {"corvex:needsYou:a0"}, {}, 0},
      {"mixed forges", {item_of(Kind::PullReady, "p1"), item_of(Kind::PullReady, "p2", std::nullopt, true)}, {},
       {"corvex:pullReady:group"}, {"2 pull & merge requests are ready"}, 0},
      {"gitlab only", {item_of(Kind::ChecksFailed, "p1", std::nullopt, true), item_of(Kind::ChecksFailed, "p2", std::nullopt, true)},
       {}, {"corvex:checksFailed:group"}, {"2 merge requests failed their checks"}, 0},
      {"studio", {item_of(Kind::PullReady, "p1"), item_of(Kind::PullReady, "p2")}, studio, {"corvex:pullReady:group"},
       {"2 updates to review are ready"}, 0},
      {"releases, kind order", {item_of(Kind::OwnerGate, "b1"), item_of(Kind::OwnerGate, "b2"), item_of(Kind::NeedsYou, "a", "a")},
       {}, {"corvex:needsYou:a", "corvex:ownerGate:group"}, {"T a", "2 releases wait for you"}, 0},
  };
  for (const auto& c : cases) {
    Composed out = compose(c.items, prefs, c.context);
    std::vector<std::string> ids, got_titles;
    for (const auto& n : out.desktop) {
      ids.push_back(n.id);
      got_titles.push_back(n.title);
    }
    EXPECT_EQ(ids, c.ids) << c.name;
    if (!c.titles.empty()) {
      EXPECT_EQ(got_titles, c.titles) << c.name;
    }
    EXPECT_EQ(out.notices.size(), c.notices) << c.name;
  }
  Composed four = compose(blocked(4), prefs, {});
  // The summary's body lists the titles one per line. It names no agent, because it stands for
  // four of them.
  EXPECT_EQ(four.desktop[0].body, "T a0\nT a1\nT a2\nT a3");
  EXPECT_FALSE(four.desktop[0].agent);

  // Only a permission request can be answered from its notification.
  std::vector<NotificationItem> requests = blocked(2);
  // Two blocked items stay below the summary limit, so each keeps its own notification. Both have
  // a request id; the permission flag on the first makes the difference.
  requests[0].request_id = "r0";
  requests[0].request_is_permission = true;
  requests[1].request_id = "r1";
  Composed answered = compose(requests, prefs, {});
  EXPECT_EQ(answered.desktop[0].reply_request, std::optional<std::string>("r0"));
  EXPECT_FALSE(answered.desktop[1].reply_request);

  prefs.on = false;
  EXPECT_TRUE(compose(blocked(1), prefs, {}).desktop.empty());
  EXPECT_EQ(compose(blocked(1), prefs, focused).notices.size(), 1u);  // cards do not need desktop notifications
}

TEST(NoticeCards, MergeKeepsWhatStillApplies) {
  std::uint64_t generation = 0;
  std::vector<NoticeEntry> cards;
  // merge_notices() returns a new list when something changed and nothing otherwise. The helper
  // applies that list and reports whether there was one; generation is shared across the calls.
  auto merge = [&](std::vector<Notice> fresh, std::vector<AgentState> agents) {
    if (auto next = merge_notices(cards, fresh, agents, generation)) {
      cards = *next;
      return true;
    }
    return false;
  };
  EXPECT_TRUE(merge({{"a", false}, {"b", true}}, {{"a", Idle}, {"b", Blocked}}));
  // Cards added in one merge share a generation number, 1 here for both.
  EXPECT_EQ(cards, (std::vector<NoticeEntry>{{"a", 1, false}, {"b", 1, true}}));
  EXPECT_FALSE(merge({}, {{"a", Blocked}, {"b", Blocked}}));  // a finished card stays until its agent works
  // A merge that changes nothing must leave the counter alone.
  EXPECT_EQ(generation, 1u);
  // A newer card for b replaces the older one and goes to the front.
  EXPECT_TRUE(merge({{"b", false}}, {{"a", Idle}, {"b", Idle}}));
  EXPECT_EQ(cards, (std::vector<NoticeEntry>{{"b", 2, false}, {"a", 1, false}}));
  // a is working again, so its finished card no longer applies.
  EXPECT_TRUE(merge({}, {{"a", Working}, {"b", Idle}}));
  EXPECT_EQ(cards, (std::vector<NoticeEntry>{{"b", 2, false}}));
  // The needs-you card for c is accepted although c is working; the next merge, which brings no
  // new card, removes it.
  EXPECT_TRUE(merge({{"c", true}}, {{"b", Idle}, {"c", Working}}));
  EXPECT_TRUE(merge({}, {{"b", Idle}, {"c", Working}}));  // a needs-you card goes once its agent is not blocked
  EXPECT_EQ(cards, (std::vector<NoticeEntry>{{"b", 2, false}}));
  EXPECT_TRUE(merge({}, {}));  // agents that are gone take their cards with them
  EXPECT_TRUE(cards.empty());
}

// Compares two snapshots of one agent. The fields are the finish time, the key, whether the agent
// is lost, and its activity.
TEST(SoundEvents, StateChanges) {
  struct Case {
    const char* name;
    AgentSoundSnapshot before, now;
    std::optional<Cue> want;
  };
  // Becoming lost asks for attention even when the agent was idle, but staying lost is silent. A
  // missing finish time counts as 0: going to 1 plays the finished cue, and going to 0 plays
  // nothing.
  const Case cases[] = {
      {"working to idle", {std::nullopt, "a", false, Working}, {std::nullopt, "a", false, Idle}, Cue::Finished},
      {"idle to working", {std::nullopt, "a", false, Idle}, {std::nullopt, "a", false, Working}, std::nullopt},
      {"working to blocked", {std::nullopt, "a", false, Working}, {std::nullopt, "a", false, Blocked}, Cue::NeedsYou},
      {"lost while working", {std::nullopt, "a", false, Working}, {std::nullopt, "a", true, Working}, Cue::NeedsYou},
      {"lost while idle", {std::nullopt, "a", false, Idle}, {std::nullopt, "a", true, Idle}, Cue::NeedsYou},
      {"finish time grew", {5, "a", false, Idle}, {6, "a", false, Idle}, Cue::Finished},
      {"first finish time", {std::nullopt, "a", false, Idle}, {1, "a", false, Idle}, Cue::Finished},
      {"finish time zero", {std::nullopt, "a", false, Idle}, {0, "a", false, Idle}, std::nullopt},
      {"finish time same", {5, "a", false, Idle}, {5, "a", false, Idle}, std::nullopt},
      {"still lost", {std::nullopt, "a", true, Idle}, {std::nullopt, "a", true, Idle}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto events = sound_events({c.before}, {c.now}, {});
    // Takes the cue of the first event, or none when the list is empty, so silent cases compare
    // like the others.
    std::optional<Cue> got = events.empty() ? std::nullopt : std::optional<Cue>(events[0].cue);
    EXPECT_EQ(got, c.want) << c.name;
  }
  // A newly appearing agent and a muted one play nothing.
  EXPECT_TRUE(sound_events({}, {{std::nullopt, "n", false, Blocked}}, {}).empty());
  // The same change from Working to Blocked gives NeedsYou in the table above, so the silence here
  // is due to the muted key.
  EXPECT_TRUE(sound_events({{std::nullopt, "m", false, Working}}, {{std::nullopt, "m", false, Blocked}}, {"m"}).empty());
}
