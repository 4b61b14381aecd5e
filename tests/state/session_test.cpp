/*
 * Checks how a Session is read from disk, changed in memory and written back, and how issue views
 * are tidied while being read. Loading reports no error: a file that cannot be read gives a
 * session equal to Session{}. Writing goes either straight through write_json or through
 * SessionWrites, which is built from the loaded session and then handed the changed one at each
 * write.
 */
#include "state/session.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "json/json.h"
#include "state/app/session_writes.h"
#include "../support/test_files.h"

namespace {

using state::SavedPage;
using state::Session;
namespace saved = state::saved;

TEST(SessionLoad, BrokenFilesGiveTheDefaultSession) {
  TempFolder dir("session-load");
  // Apart from "{}", each text has one fault, such as a wrong type, a cut-off object, a repeated
  // key or a record lacking members. One bad record refuses the whole file: in the pages case the
  // good "general" page goes with the bad "w1".
  const char* cases[] = {
      "{}",
      "[1]",
      "{",
      R"({"workspace": null} x)",
      R"({"pages": {"general": {"kind": "home"}, "w1": {"kind": "inbox"}}})",
      R"({"folds": {"general": {"tab_pins": {"k": [{"space_id": "s"}]}}}})",
      R"({"workspace": "a", "workspace": "b"})",
      R"({"muted_agents": "a"})",
      R"({"closed_tabs": [{"kind": "window", "label": "x"}]})",
      R"({"app_tabs": {"tabs": [{"id": "a"}]}})",
  };
  for (const char* text : cases) {
    write_text(dir / "s.json", text);
    EXPECT_EQ(Session::load(dir / "s.json"), Session{}) << text;
  }
  EXPECT_EQ(Session::load(dir / "missing.json"), Session{});
}

// The session's first write replaces a file it could not read (text that does not parse, or a
// record that does not read) with its own, having kept that file aside once: one copy, none of
// whose values joins the session.
TEST(SessionLoad, AnUnreadableFileIsKeptAsideOnceBeforeTheNextWrite) {
  // The first text parses but holds an unknown kind in w2; the second breaks off inside a key.
  // Both reach the same path, although w1 in the first is readable.
  for (const std::string& bad : {std::string(R"({"pages": {"w1": {"kind": "space", "space": "s1"}, "w2": {"kind": "nope"}}})"),
                                std::string(R"({"pages": {"w1": {"kind": "space", "spa)")}) {
    TempFolder dir("session-keep");
    write_text(dir / "s.json", bad);
    Session session = Session::load(dir / "s.json");
    EXPECT_EQ(session, Session{});
    // Made before the session is changed, so that it starts from what was loaded and not from the
    // new choices.
    state::SessionWrites writes(session);
    session.record_page("general", saved::Home{});
    writes.write(dir / "s.json", session);
    session.muted_agents.insert("a1");
    writes.write(dir / "s.json", session);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names.push_back(entry.path().filename());
    // A directory is listed in no fixed order, so the names are sorted before comparing. The exact
    // list also shows that the lock file stays and no temporary does.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"s.json", "s.json.damaged", "s.json.lock"})) << bad;
    EXPECT_EQ(read_text(dir / "s.json.damaged"), bad);
    Session again = Session::load(dir / "s.json");
    EXPECT_EQ(again.pages.size(), 1u) << read_text(dir / "s.json");  // w1 of the refused file is not taken
    // The second write added the muted agent without losing the page from the first.
    EXPECT_EQ(again.muted_agents, std::set<std::string>{"a1"});
  }
}

TEST(SessionWrite, DefaultSessionText) {
  TempFolder dir("session-default");
  Session{}.write_json(dir / "s.json");
  // Only these three members are written when empty; muted agents, closed tabs, app tabs and issue
  // views are left out.
  EXPECT_EQ(read_text(dir / "s.json"), "{\n  \"workspace\": null,\n  \"pages\": {},\n  \"folds\": {}\n}");
  EXPECT_FALSE(std::filesystem::exists(dir / "s.json.tmp"));
}

TEST(SessionWrite, FullSessionTextAndRoundTrip) {
  Session s;
  s.workspace = "w1";
  s.pages["w1"] = saved::Space{"s1", "t1", std::nullopt};
  state::Folds folds;
  folds.collapsed = {"row"};
  // "a" is set before "B", and "w1" before "general" below, yet the text lists them in byte order:
  // "B" then "a", "general" then "w1".
  folds.tab_pins["a"] = {{"s1", "t1"}};
  folds.tab_pins["B"] = {{"s2", "t2"}};
  s.folds["w1"] = folds;
  s.folds["general"] = state::Folds{};
  s.muted_agents = {"agent-1"};
  s.closed_tabs.push_back(state::closed::Terminal{"zsh", "/tmp"});
  // The closed value is carried as plain JSON, so its spaceId key keeps its own spelling beside
  // the pins' space_id.
  s.closed_tabs.push_back(state::closed::Tab{"main.rs", json::Value::object({{"spaceId", "s1"}})});
  state::AppTab tab;
  tab.id = "tab-1";
  tab.location = {"w1", saved::Home{}};
  s.app_tabs.tabs.push_back(tab);
  s.app_tabs.active = "tab-1";

  std::string text = json::to_pretty(s);
  EXPECT_EQ(text, R"({
  "workspace": "w1",
  "pages": {
    "w1": {
      "kind": "space",
      "space": "s1",
      "tab": "t1"
    }
  },
  "folds": {
    "general": {
      "collapsed": [],
      "open_folders": []
    },
    "w1": {
      "collapsed": [
        "row"
      ],
      "open_folders": [],
      "tab_pins": {
        "B": [
          {
            "space_id": "s2",
            "tab_id": "t2"
          }
        ],
        "a": [
          {
            "space_id": "s1",
            "tab_id": "t1"
          }
        ]
      }
    }
  },
  "muted_agents": [
    "agent-1"
  ],
  "closed_tabs": [
    {
      "kind": "terminal",
      "label": "zsh",
      "folder": "/tmp"
    },
    {
      "kind": "tab",
      "label": "main.rs",
      "closed": {
        "spaceId": "s1"
      }
    }
  ],
  "app_tabs": {
    "tabs": [
      {
        "id": "tab-1",
        "location": {
          "workspace": "w1",
          "page": {
            "kind": "home"
          }
        },
        "title": "",
        "pinned": false
      }
    ],
    "active": "tab-1",
    "closed": []
  }
})");
  auto back = json::from_text<Session>(text);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, s);
}

TEST(SessionWrite, ReadOnlyFolderKeepsTheOldFile) {
  // Root is not held back by permission bits, so the write below would succeed and the check would
  // fail.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempFolder dir("session-ro");
  Session s;
  s.record_page("general", saved::Home{});
  s.write_json(dir / "s.json");
  std::string before = read_text(dir / "s.json");
  // Without write permission on the folder no file can be created or renamed in it, whatever the
  // mode of s.json itself.
  chmod(dir.path().c_str(), 0500);
  s.record_page("general", saved::Graph{});
  s.write_json(dir / "s.json");
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(read_text(dir / "s.json"), before);
  // A failed write does not undo the change in memory.
  EXPECT_EQ(s.pages["general"], SavedPage(saved::Graph{}));
}

TEST(SessionRecordPage, ReportsChangesOfWorkspaceOrPage) {
  Session s;
  EXPECT_TRUE(s.record_page("general", saved::Home{}));
  EXPECT_FALSE(s.record_page("general", saved::Home{}));
  EXPECT_TRUE(s.record_page("w1", saved::Home{}));  // the workspace changed
  EXPECT_TRUE(s.record_page("w1", saved::Graph{}));
  // "general" still holds Home from the first call, so only the workspace differs, and that alone
  // counts as a change.
  EXPECT_TRUE(s.record_page("general", saved::Home{}));  // same page, but back to "general"
  EXPECT_EQ(s.workspace, "general");
  EXPECT_EQ(s.pages.size(), 2u);
}

TEST(IssueViews, ReadingRules) {
  json::Value saved = json::Value::array();
  for (int i = 0; i < 60; ++i) {
    json::Value view = json::Value::object({{"id", "v" + std::to_string(i)}, {"name", "View " + std::to_string(i)}});
    saved.push(view);
  }
  // The id "active" is not accepted for a saved view, although the name is fine.
  saved.as_array()[0] = json::Value::object({{"id", "active"}, {"name", "mine"}});
  saved.as_array()[1] = json::Value::object({{"id", "blank"}, {"name", " \t "}});
  // Takes the id of the view at index 3. The first holder of an id wins, so index 3 and index 4
  // are both skipped as repeats, which with index 0 and the blank name at index 1 makes the four.
  saved.as_array()[2] = json::Value::object({{"id", "v3"}, {"name", "  a   lot\nof   space "}});
  saved.as_array()[4] = json::Value::object({{"id", "v3"}, {"name", "again"}});
  auto state = state::IssueViewsState::from_value(
      json::Value::object({{"version", 2}, {"saved", saved}, {"states", json::Value::object({{"v10", 1}, {"all", 2}, {"zzz", 3}})}}));
  ASSERT_EQ(state.saved.size(), 46u);  // 50 looked at, 4 skipped, 51..60 dropped
  EXPECT_EQ(state.saved[0].id, "v3");
  EXPECT_EQ(state.saved[0].name, "a lot of space");
  EXPECT_EQ(state.saved.back().id, "v49");
  // "zzz" names no known view and is dropped, while "all" is kept without being among the saved
  // ones.
  ASSERT_EQ(state.states.size(), 2u);
  EXPECT_EQ(state.states[0].first, "v10");
  EXPECT_EQ(state.states[1].first, "all");

  // A value that is not an object gives an empty state, not an error.
  EXPECT_TRUE(state::IssueViewsState::from_value(json::Value("x")).saved.empty());
}

TEST(IssueViews, OldRecordsLoseManualOrdering) {
  auto entry = [](int version) {
    return json::Value::object(
        {{"version", version},
         {"saved", json::Value::array({json::Value::object(
                       {{"id", "mine"}, {"name", "Mine"}, {"state", json::Value::object({{"ordering", "manual"}})}})})},
         {"states", json::Value::object({{"active", json::Value::object({{"ordering", "manual"}, {"direction", "asc"}})}})}});
  };
  auto old = state::IssueViewsState::from_value(entry(1));
  // Ordering and direction are replaced together: the saved view had no direction and gains
  // "desc", and the "asc" of the "active" state below is overwritten.
  EXPECT_EQ(old.saved[0].state, json::Value::object({{"ordering", "priority"}, {"direction", "desc"}}));
  EXPECT_EQ(old.states[0].second, json::Value::object({{"ordering", "priority"}, {"direction", "desc"}}));
  auto current = state::IssueViewsState::from_value(entry(2));
  EXPECT_EQ(current.saved[0].state, json::Value::object({{"ordering", "manual"}}));

  Session s;
  s.issue_views["general"] = old;
  auto text = json::to_text(s);
  // The converted record is written as version 2, so the next read leaves its orderings alone.
  EXPECT_NE(text.find(R"("issue_views":{"general":{"version":2,"saved":[{"id":"mine")"), std::string::npos) << text;
  EXPECT_EQ(json::from_text<Session>(text)->issue_views["general"], old);
}

}  // namespace
