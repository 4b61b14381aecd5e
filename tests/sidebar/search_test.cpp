// The search overlay's entries, and the memory of the last general query.
#include <gtest/gtest.h>

#include "state/relative_time.h"
#include "views/sidebar/search_entries.h"

using namespace sidebar;
using namespace std::chrono_literals;

namespace {

// A fixed "now" in milliseconds, handed over in the snapshot, so ages do not depend on the real
// clock.
constexpr std::int64_t kNow = 1'750'000'000'000;

// The path is built from the name, not the id: "s-api" named "api" gets "/src/api". Without a
// branch, git stays unset, which the subtitle checks rely on.
api::SpaceSummary space(std::string id, std::string name, std::optional<std::string> branch = std::nullopt,
                        api::SpaceKind kind = api::SpaceKind::Folder) {
  api::SpaceSummary s;
  s.id = std::move(id);
  s.name = std::move(name);
  s.path = "/src/" + s.name;
  s.kind = kind;
  // Both assignments belong to the if, and the comma runs them left to right: git must hold a
  // value before its branch is written through it.
  if (branch) s.git = api::GitInfo{}, s.git->branch = branch;
  return s;
}

// The defaults describe a working terminal conversation last active 5 * 60'000 ms, or five
// minutes, before kNow. Tests change only the field they are about.
api::ConversationSummary conversation(std::string id, std::string space_id, api::ConversationMode mode = api::ConversationMode::Terminal) {
  api::ConversationSummary c;
  c.id = std::move(id);
  c.space_id = std::move(space_id);
  c.title = "Fix the login";
  c.mode = mode;
  c.terminal_open = true;
  c.activity = api::AgentActivity::Working;
  c.last_activity_at = kNow - 5 * 60'000;
  return c;
}

// Conversations that name a space other than these three count as out of scope; the tests use
// "s-elsewhere" and "s-gone" for that.
SearchSnapshot snapshot() {
  SearchSnapshot s;
  s.spaces = {space("s-web", "web", "main"), space("s-wt", "web-fix", "fix", api::SpaceKind::Worktree), space("s-api", "api")};
  s.space_ids = {"s-web", "s-wt", "s-api"};
  s.now_ms = kNow;
  return s;
}

std::vector<std::string> ids(const std::vector<PaletteEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.id);
  return out;
}

int has(const std::vector<PaletteEntry>& entries, std::string_view id) {
  return static_cast<int>(std::count_if(entries.begin(), entries.end(), [&](const PaletteEntry& e) { return e.id == id; }));
}

// Returns a reference into the given vector, so callers keep the entries in a local first. A
// missing id records a failure and yields an empty entry, static so that the reference outlives
// the call and the remaining checks can still run.
const PaletteEntry& find(const std::vector<PaletteEntry>& entries, std::string_view id) {
  for (const auto& e : entries)
    if (e.id == id) return e;
  static PaletteEntry none;
  ADD_FAILURE() << "no entry " << id;
  return none;
}

TEST(SearchEntries, TheNewTabSearchListsPagesAndSpacesOnly) {
  auto dev = build_search_entries(snapshot(), true, false);
  EXPECT_EQ(ids(dev), (std::vector<std::string>{"page:home", "page:issues", "page:shipping", "page:agents",
                                                "page:pull-requests", "page:documents", "page:graph", "page:settings",
                                                "space:s-web", "space:s-wt", "space:s-api"}));
  EXPECT_EQ(std::get<action::OpenInNewTab>(find(dev, "page:issues").action).page, state::SavedPage(state::saved::Issues{"active"}));

  auto snap = snapshot();
  // Three conversations that differ in mode and place. Only c-chat is listed in the studio: c-term
  // is a terminal, and c-away lies in a space the snapshot does not have.
  snap.conversations = {conversation("c-chat", "s-web", api::ConversationMode::Chat), conversation("c-term", "s-web"),
                        conversation("c-away", "s-elsewhere", api::ConversationMode::Chat)};
  // The studio flag drops the agents, pull-requests and graph pages and all spaces, and renames
  // two pages while their ids stay the same.
  auto studio = build_search_entries(snap, true, true);
  EXPECT_EQ(ids(studio), (std::vector<std::string>{"page:home", "page:issues", "page:shipping", "page:documents",
                                                   "page:settings", "conversation:c-chat"}));
  EXPECT_EQ(find(studio, "page:issues").label, "Requests");
  EXPECT_EQ(find(studio, "page:shipping").label, "Progress");
}

TEST(SearchEntries, TheGeneralSearchListsCommandsInRegistryOrder) {
  auto entries = build_search_entries(snapshot(), false, false);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front().id, "settings.open");  // the first listed command of the registry
  // rfind with position 0 tests the prefix only: it returns 0 just when the id begins with
  // "page:".
  for (const auto& e : entries) EXPECT_NE(e.id.rfind("page:", 0), 0u) << e.id;
  EXPECT_EQ(has(entries, "app.palette"), 0);
  EXPECT_EQ(find(entries, "view.zoom-in").icon, "settings");
  EXPECT_EQ(find(entries, "app-tab.close").icon, "keyboard");
  EXPECT_TRUE(std::holds_alternative<action::NewConversation>(find(entries, "conversation.new").action));

  // A worktree shows the branch icon and its branch as subtitle. A plain folder without git shows
  // its path instead and has nothing trailing.
  const auto& wt = find(entries, "space:s-wt");
  EXPECT_EQ(wt.icon, "branch");
  EXPECT_EQ(wt.subtitle, "fix");
  const auto& plain = find(entries, "space:s-api");
  EXPECT_EQ(plain.subtitle, "/src/api");
  EXPECT_EQ(plain.trailing, std::nullopt);
  EXPECT_EQ(std::get<action::NewConversation>(plain.action).space_id, "s-api");

  auto studio = build_search_entries(snapshot(), false, true);
  EXPECT_EQ(has(studio, "terminal.new"), 0);
  EXPECT_EQ(has(studio, "space:s-web"), 0);
}

TEST(SearchEntries, ConversationsAndIssuesCarryTheirPlaceStateAndKeys) {
  auto snap = snapshot();
  // Each conversation departs from the defaults in one respect: an unknown space, a closed
  // terminal, an idle agent with a step behind it, and an empty title on a numbered tab.
  auto away = conversation("c-away", "s-gone");
  auto closed = conversation("c-closed", "s-web");
  closed.terminal_open = false;
  auto done = conversation("c-done", "s-web");
  done.activity = api::AgentActivity::Idle;
  done.steps = {api::ConversationStep{"read", true, false}};
  auto named = conversation("c-tab", "s-web");
  named.title = "";
  // With no title and no tab label, the entry is named by numbers: 3 gives "Tab 3", and the last
  // value, 1, counts from zero and shows as 2, hence "Tab 3 › 2".
  named.tab = api::ConversationTab{"t-1", 3, "", api::LabelSource::Number, 1};
  snap.conversations = {away, closed, done, named};
  api::IssueEntry issue;
  issue.id = "i-1";
  issue.identifier = "CX-7";
  issue.title = "";
  issue.status = api::IssueStatus::Canceled;
  snap.issues = {issue};

  auto general = build_search_entries(snap, false, false);
  // The general search still lists a conversation whose space is unknown, but marks it out of
  // scope and leaves out the place. The new-tab search below drops it altogether.
  const auto& a = find(general, "conversation:c-away");
  EXPECT_EQ(a.in_scope, 0);
  EXPECT_EQ(a.subtitle, "");
  EXPECT_EQ(a.trailing, relative_time::short_age(away.last_activity_at, kNow));  // the age alone
  EXPECT_EQ(find(general, "conversation:c-closed").status, 3);
  EXPECT_EQ(find(general, "conversation:c-done").finished_unseen, 1);
  EXPECT_EQ(find(general, "conversation:c-tab").label, "Tab 3 › 2");
  EXPECT_EQ(find(general, "conversation:c-done").trailing, "web · main · " + relative_time::short_age(done.last_activity_at, kNow));
  const auto& i = find(general, "issue:i-1");
  // Identifier, a space and the title; as the title is empty, the trailing space stays.
  EXPECT_EQ(i.label, "CX-7 ");
  EXPECT_EQ(i.keywords, std::vector<std::string>{"CX-7"});
  // A canceled issue counts as closed.
  EXPECT_EQ(i.closed, 1);

  auto new_tab = build_search_entries(snap, true, false);
  EXPECT_EQ(has(new_tab, "conversation:c-away"), 0);
  // From the new-tab search a terminal conversation opens its space's page at the tab it lives in,
  // here "t-1" in "s-web".
  EXPECT_EQ(std::get<action::OpenInNewTab>(find(new_tab, "conversation:c-tab").action).page,
            state::SavedPage(state::saved::Space{"s-web", std::string("t-1"), std::nullopt}));
}

TEST(SearchMemory, AGeneralQueryComesBackWithinTwentySeconds) {
  gui::Instant t0 = gui::Instant{} + 1000s;
  struct Case {
    const char* name;
    gui::Duration later;
    bool new_tab;
    std::string restored;
  };
  const Case cases[] = {
      {"19 s later", 19s, false, "web"},
      {"20 s later", 20s, false, ""},
      {"the new-tab search never restores", 1s, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The memory outlives the overlay object: the second open gets nothing from this one but finds
    // its query. Opening here may itself bring back the query of the case before, which set_query
    // then replaces.
    auto closing = SearchOverlay::open(snapshot(), false, false, t0);
    closing.set_query("web");
    closing.close(t0);
    // The limit is exclusive: after 19 s the query returns, after exactly 20 s it is gone.
    auto o = SearchOverlay::open(snapshot(), c.new_tab, false, t0 + c.later);
    EXPECT_EQ(o.query, c.restored);
    if (!c.restored.empty()) {
      ASSERT_FALSE(o.results.empty());
      // Results hold indexes into entries, best match first, so a restored query must already have
      // been ranked when the overlay opens.
      EXPECT_EQ(o.entries[o.results.front()].label.substr(0, 3), "web");  // ranked for the query
    }
  }

  // Closing a new-tab search keeps the remembered general query.
  auto general = SearchOverlay::open(snapshot(), false, false, t0);
  general.set_query("api");
  general.close(t0);
  // Had closing this overlay written to the memory, the last open would find "home" or nothing in
  // place of "api".
  auto tab = SearchOverlay::open(snapshot(), true, false, t0);
  tab.set_query("home");
  tab.close(t0);
  EXPECT_EQ(SearchOverlay::open(snapshot(), false, false, t0 + 1s).query, "api");
}

TEST(SearchMemory, TheScopeComesBackWithTheQuery) {
  // Run in the order written, this starts 4000 s after the previous test's clock, far beyond the
  // 20 s limit, so nothing remembered there shows up here.
  gui::Instant t0 = gui::Instant{} + 5000s;
  auto all = snapshot();
  all.all_workspaces = true;
  auto closing = SearchOverlay::open(all, false, false, t0);
  EXPECT_TRUE(closing.scope_all);
  // No query was typed, yet the scope is still remembered on closing.
  closing.close(t0);
  EXPECT_TRUE(SearchOverlay::open(snapshot(), false, false, t0 + 1s).scope_all);   // one workspace shown now
  EXPECT_FALSE(SearchOverlay::open(snapshot(), false, false, t0 + 30s).scope_all);  // forgotten
  // At 30 s the memory is void, as the line before shows; the wide scope comes from the snapshot's
  // own all_workspaces.
  EXPECT_TRUE(SearchOverlay::open(all, false, false, t0 + 30s).scope_all);          // the General view
}

}  // namespace
