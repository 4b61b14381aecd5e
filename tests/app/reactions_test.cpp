// The root's reactions to sidebar changes on the test platform: desktop notifications raised and
// withdrawn through the notification service, notice cards and one sound cue per change.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "gui/test_platform.h"
#include "remote/connection.h"
#include "state/notices/sounds_store.h"
#include "views/notices/notifications.h"
#include "views/sidebar/state.h"
#include "views/app/sidebar_reactions.h"

namespace {

using namespace std::chrono_literals;
using api::AgentActivity;

api::ConversationSummary conversation(std::string id, AgentActivity activity, std::int64_t last = 1) {
  api::ConversationSummary c;
  c.id = id;
  c.title = "Agent " + id;
  c.activity = activity;
  c.last_activity_at = last;
  return c;
}

api::PullRequestGroup ready_pull(std::string url, std::uint32_t number) {
  api::PullRequestGroup g;
  g.pull_requests.resize(1);
  g.pull_requests[0].url = std::move(url);
  g.pull_requests[0].number = number;
  g.pull_requests[0].title = "Fix the build";
  g.pull_requests[0].checks = api::ChecksState::Passing;
  return g;
}

struct Blank {
  gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::AnyElement(gui::div()); }
};

class Reactions : public ::testing::Test {
 protected:
  void SetUp() override {
    notifications::Notifications::global(t.app()).prefs = notifications::NotifyPrefs{};
    data.scope = "w1";
    data.pulls = std::vector<api::PullRequestGroup>{};
    data.pipeline = std::vector<api::IntegrationBatch>{};
  }

  views::SidebarReactions make() {
    views::ReactionSinks sinks;
    sinks.play = [this](sounds::SoundCue cue, const sounds::SoundPrefs&) { cues.push_back(cue); };
    sinks.notices = [this](const std::vector<attention::NoticeEntry>& n) { cards = n; };
    sinks.sound_prefs = [this](gui::App&) { return sound; };
    data.agents_loaded = true;
    return views::SidebarReactions(std::move(sinks));
  }
  void change(views::SidebarReactions& r) {
    r.update(data, inputs, t.app());
    inputs.now += 5s;
  }
  std::vector<std::string> shown_ids() {
    std::vector<std::string> ids;
    for (const auto& n : t.platform().shown_notifications) ids.push_back(n.id);
    return ids;
  }

  gui::TestApp t;
  views::ReactionData data;
  views::ReactionInputs inputs;
  sounds::SoundPrefs sound = sounds::default_prefs();
  std::vector<sounds::SoundCue> cues;
  std::vector<attention::NoticeEntry> cards;
};

}  // namespace

TEST_F(Reactions, RaisesAndWithdrawsDesktopNotifications) {
  auto r = make();
  data.conversations = {conversation("c1", AgentActivity::Blocked), conversation("c2", AgentActivity::Working)};
  change(r);  // the first change after start only records
  EXPECT_TRUE(t.platform().shown_notifications.empty());
  EXPECT_TRUE(cues.empty());

  data.conversations[1].activity = AgentActivity::Blocked;
  change(r);
  EXPECT_EQ(shown_ids(), std::vector<std::string>{"corvex:needsYou:c2"});
  EXPECT_EQ(t.platform().shown_notifications[0].content.summary, "Agent c2 is waiting for you");
  EXPECT_EQ(cues, std::vector<sounds::SoundCue>{sounds::SoundCue::NeedsYou});

  data.conversations[1].activity = AgentActivity::Working;
  data.conversations.erase(data.conversations.begin());  // c1 vanished while blocked
  change(r);
  EXPECT_EQ(t.platform().withdrawn_notifications,
            (std::vector<std::string>{"corvex:needsYou:c2", "corvex:needsYou:c1"}));
}

TEST_F(Reactions, ScopeChangeAnnouncesNothingOfTheNewWorkspace) {
  auto r = make();
  data.pulls = std::vector<api::PullRequestGroup>{ready_pull("https://github.com/o/r/pull/1", 1)};
  change(r);
  data.pulls->push_back(ready_pull("https://github.com/o/r/pull/2", 2));
  change(r);
  EXPECT_EQ(shown_ids(), std::vector<std::string>{"corvex:pullReady:https://github.com/o/r/pull/2"});
  EXPECT_EQ(t.platform().shown_notifications[0].content.summary, "Pull request #2 is ready");

  data.scope = "w2";
  data.pulls = std::vector<api::PullRequestGroup>{ready_pull("https://gitlab.com/o/x/-/merge_requests/5", 5),
                                                  ready_pull("https://github.com/o/y/pull/9", 9)};
  change(r);
  EXPECT_EQ(shown_ids().size(), 1u);
  EXPECT_EQ(t.platform().withdrawn_notifications,
            (std::vector<std::string>{"corvex:pullReady:https://github.com/o/r/pull/1",
                                      "corvex:pullReady:https://github.com/o/r/pull/2"}));
}

TEST_F(Reactions, NothingBeforeTheFeedsHaveAnswered) {
  auto r = make();
  data.pipeline.reset();
  data.conversations = {conversation("c1", AgentActivity::Working)};
  change(r);
  data.conversations[0].activity = AgentActivity::Blocked;
  change(r);
  EXPECT_TRUE(t.platform().shown_notifications.empty());
  EXPECT_FALSE(r.notification_state());
}

TEST_F(Reactions, FocusedWindowShowsCardsAndOneCuePerTwoSeconds) {
  auto r = make();
  inputs.focused = true;
  sound.when = sounds::AlertWhen::Always;
  data.conversations = {conversation("a", AgentActivity::Working), conversation("b", AgentActivity::Working),
                        conversation("c", AgentActivity::Working)};
  change(r);
  // One finishes and another becomes blocked at the same change: one needs-you cue, two cards.
  data.conversations[0].activity = AgentActivity::Idle;
  data.conversations[1].activity = AgentActivity::Blocked;
  change(r);
  EXPECT_TRUE(t.platform().shown_notifications.empty());
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0], (attention::NoticeEntry{"a", 1, false}));
  EXPECT_EQ(cards[1], (attention::NoticeEntry{"b", 1, true}));
  EXPECT_EQ(cues, std::vector<sounds::SoundCue>{sounds::SoundCue::NeedsYou});

  // A second qualifying change within two seconds plays nothing; the card of a working agent goes.
  inputs.now -= 4s;
  data.conversations[2].activity = AgentActivity::Idle;
  data.conversations[0].activity = AgentActivity::Working;
  change(r);
  EXPECT_EQ(cues.size(), 1u);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0].agent, "c");
  EXPECT_EQ(cards[1].agent, "b");
}

TEST_F(Reactions, AMuteHoldsTheNextCueBeforeItsFileIsWritten) {
  auto dir = std::filesystem::temp_directory_path() / ("corvex-reactions-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  sounds::Sounds::install(t.app(), dir / "sounds.json");
  views::ReactionSinks sinks;
  sinks.play = [this](sounds::SoundCue cue, const sounds::SoundPrefs&) { cues.push_back(cue); };
  views::SidebarReactions r(std::move(sinks));
  data.conversations = {conversation("a", AgentActivity::Working), conversation("b", AgentActivity::Working)};
  change(r);
  sounds::Sounds::global(t.app()).set_muted(true, t.app());
  data.conversations[0].activity = AgentActivity::Blocked;
  change(r);
  EXPECT_TRUE(cues.empty());
  sounds::Sounds::global(t.app()).set_muted(false, t.app());
  data.conversations[1].activity = AgentActivity::Blocked;
  change(r);
  EXPECT_EQ(cues, std::vector<sounds::SoundCue>{sounds::SoundCue::NeedsYou});
  t.run_until_parked();
  std::filesystem::remove_all(dir);
}

TEST_F(Reactions, QuietHoursHoldDesktopNotificationsBack) {
  sound.quiet = {true, "22:00", "08:00"};
  struct Case {
    int minute;
    bool shown;
  };
  for (Case c : {Case{23 * 60 + 30, false}, Case{8 * 60, true}}) {
    auto r = make();
    t.platform().shown_notifications.clear();
    inputs.minute_of_day = c.minute;
    data.pulls = std::vector<api::PullRequestGroup>{};
    change(r);
    data.pulls->push_back(ready_pull("https://github.com/o/r/pull/3", 3));
    change(r);
    EXPECT_EQ(t.platform().shown_notifications.size(), c.shown ? 1u : 0u) << c.minute;
  }
  sound.quiet = {true, "09:00", "09:00"};  // equal start and end: never quiet
  auto r = make();
  t.platform().shown_notifications.clear();
  data.pulls = std::vector<api::PullRequestGroup>{};
  change(r);
  data.pulls->push_back(ready_pull("https://github.com/o/r/pull/4", 4));
  change(r);
  EXPECT_EQ(t.platform().shown_notifications.size(), 1u);
}

TEST_F(Reactions, ReadsTheSidebar) {
  corvex::remote::Host host;
  host.id = "nowhere";
  host.urls = {"http://127.0.0.1:9"};
  sidebar::Sidebar bar(api::ApiClient(corvex::remote::Connection::create(host)), std::string("w1"), std::nullopt);
  bar.conversations = {conversation("c1", AgentActivity::Working)};
  bar.shown_tab_id = "t1";
  views::ReactionData d = views::reaction_data(bar);
  EXPECT_EQ(d.scope, "w1");
  EXPECT_FALSE(d.pulls);  // the feeds have not answered: nothing is announced yet
  EXPECT_FALSE(d.pipeline);
  EXPECT_EQ(d.shown_tab, std::optional<std::string>("t1"));

  bar.pull_requests.set_failed("offline");
  bar.pipeline = std::vector<api::IntegrationBatch>{};
  bar.other_workspace_ids = {"w3"};
  d = views::reaction_data(bar);
  EXPECT_TRUE(d.pulls_failed);
  EXPECT_EQ(d.scope, "w1|w3");  // further workspaces widen the scope
  bar.all_workspaces = true;
  bar.other_workspace_ids.clear();
  EXPECT_EQ(views::reaction_data(bar).scope, "general");

  // The whole road from the sidebar: a failed pull-request feed still lets agents through, once
  // the agents have had their first answer; an agent already blocked then is no news.
  EXPECT_FALSE(views::reaction_data(bar).agents_loaded);
  auto r = make();
  bar.conversations.push_back(conversation("c2", AgentActivity::Blocked));
  r.on_sidebar_changed(bar, inputs, t.app());
  bar.listing = api::SpaceListing{};
  r.on_sidebar_changed(bar, inputs, t.app());
  EXPECT_FALSE(views::reaction_data(bar).agents_loaded);
  bar.shell_agents_loaded = true;
  EXPECT_TRUE(views::reaction_data(bar).agents_loaded);
  r.on_sidebar_changed(bar, inputs, t.app());
  EXPECT_TRUE(shown_ids().empty());
  EXPECT_TRUE(cards.empty());
  bar.conversations[0].activity = AgentActivity::Blocked;
  r.on_sidebar_changed(bar, inputs, t.app());
  EXPECT_EQ(shown_ids(), std::vector<std::string>{"corvex:needsYou:c1"});
}

// Every window's root hears the same sidebar change: the program plays its cue once, however far
// apart the windows' feeds bring it, and a later change of the agent is heard again.
TEST_F(Reactions, AChangeSeenByTwoWindowsPlaysOneCue) {
  sound.when = sounds::AlertWhen::Always;
  auto first = make(), second = make();
  data.conversations = {conversation("a", AgentActivity::Working)};
  change(first);
  change(second);
  data.conversations[0].activity = AgentActivity::Blocked;
  change(first);
  change(second);  // five seconds later
  EXPECT_EQ(cues, std::vector<sounds::SoundCue>{sounds::SoundCue::NeedsYou});
  data.conversations[0].activity = AgentActivity::Working;
  change(second);
  change(first);
  data.conversations[0].activity = AgentActivity::Blocked;
  change(second);
  change(first);
  EXPECT_EQ(cues, (std::vector<sounds::SoundCue>{sounds::SoundCue::NeedsYou, sounds::SoundCue::NeedsYou}));
  // A window on another host has agents of its own, whatever their ids.
  inputs.host = "other";
  auto elsewhere = make();
  data.conversations[0].activity = AgentActivity::Working;
  change(elsewhere);
  data.conversations[0].activity = AgentActivity::Blocked;
  change(elsewhere);
  EXPECT_EQ(cues.size(), 3u);
}

// With two windows open, the focused one decides: a change that an unfocused window hears first
// plays no cue for an agent the focused window shows, and none at all under "unfocused".
TEST_F(Reactions, TheFocusedWindowDecidesWhicheverWindowHearsTheChangeFirst) {
  auto blank = [](gui::Window&, gui::App& cx) { return gui::AnyView(cx.new_entity<Blank>([](gui::Context<Blank>&) { return Blank{}; })); };
  gui::TestWindow front = t.open_window(blank), back = t.open_window(blank);
  auto activate = [&](std::size_t i, bool on) { t.platform().windows[i]->callbacks.on_active_change(on); };
  activate(1, false);
  activate(0, true);
  ASSERT_EQ(t.app().active_window(), front.id());
  struct Win {
    views::SidebarReactions r;
    views::ReactionInputs in;
  };
  std::vector<Win> wins;
  wins.push_back({make(), inputs});
  wins.push_back({make(), inputs});
  wins[0].in.window = front.id();
  wins[0].in.focused = true;
  wins[1].in.window = back.id();
  data.conversations = {conversation("a", AgentActivity::Working), conversation("b", AgentActivity::Working)};
  data.conversations[0].tab.emplace().id = "t-a";
  data.conversations[1].tab.emplace().id = "t-b";
  auto hear = [&](Win& w, std::optional<std::string> tab) {
    data.shown_tab = std::move(tab);
    w.r.update(data, w.in, t.app());
    w.in.now += 5s;
  };
  hear(wins[0], "t-a");
  hear(wins[1], "t-b");
  // The back window hears "a" finish first; the front window shows "a".
  data.conversations[0].activity = AgentActivity::Idle;
  hear(wins[1], "t-b");
  hear(wins[0], "t-a");
  EXPECT_TRUE(cues.empty());
  // "b" is shown only in the back window: it sounds.
  data.conversations[1].activity = AgentActivity::Idle;
  hear(wins[1], "t-b");
  hear(wins[0], "t-a");
  EXPECT_EQ(cues, std::vector<sounds::SoundCue>{sounds::SoundCue::Finished});
  // "Only while unfocused": the program has a focused window, so nothing sounds.
  cues.clear();
  sound.when = sounds::AlertWhen::Unfocused;
  data.conversations[1].activity = AgentActivity::Blocked;
  hear(wins[1], "t-b");
  hear(wins[0], "t-a");
  EXPECT_TRUE(cues.empty());
}
