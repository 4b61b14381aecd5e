// Two processes of the program started with one app id write the same state files. Each file a
// user's choice lands in keeps the choices of both, in either order: both changing the file from
// the same start, and one setting a choice that the other changes later, before the first saves
// something else.
#include <gtest/gtest.h>

#include <algorithm>

#include "../support/child_process.h"
#include "../support/test_files.h"
#include "gui/test_platform.h"
#include "json/json.h"
#include "state/app/session_writes.h"
#include "state/canvas/prefs.h"
#include "state/context_panel/details_prefs.h"
#include "state/documents/graph_prefs.h"
#include "state/keyed_file.h"
#include "state/session.h"

namespace {

namespace fs = std::filesystem;

// Runs `work` in another process and waits for it.
void in_other_process(const std::function<void()>& work) {
  pid_t pid = start_child([&] {
    work();
    return true;
  });
  ASSERT_TRUE(child_succeeded(pid));
}

bool holds(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

state::AppTab tab(const std::string& id) {
  state::AppTab t;
  t.id = id;
  t.location = {"w1", state::saved::Home{}};
  t.title = id;
  return t;
}

std::vector<std::string> tab_ids(const state::Session& s) {
  std::vector<std::string> ids;
  for (const auto& t : s.app_tabs.tabs) ids.push_back(t.id);
  return ids;
}

// The session's folds and app tabs merge row by row and tab by tab.
TEST(TwoWriters, SessionFoldsAndTabs) {
  TempFolder dir("two-session");
  const fs::path path = dir / "app.json";
  {
    state::Session start;
    start.folds["w1"].collapsed = {"r1"};
    start.app_tabs.tabs = {tab("t1")};
    start.app_tabs.active = "t1";
    state::SessionWrites(state::Session{}).write(path, start);
  }

  // Both from the same start: this one folds a row and adds a tab, the other opens a folder,
  // pins a tab and adds a tab.
  state::Session mine = state::Session::load(path);
  state::SessionWrites writes(mine);
  in_other_process([&] {
    state::Session theirs = state::Session::load(path);
    state::SessionWrites other(theirs);
    theirs.folds["w1"].open_folders.push_back("f2");
    theirs.folds["w1"].tab_pins["g"] = {{"s1", "p1"}};
    theirs.app_tabs.tabs.push_back(tab("t2"));
    other.write(path, theirs);
  });
  mine.folds["w1"].collapsed.push_back("r2");
  mine.app_tabs.tabs.push_back(tab("t3"));
  writes.write(path, mine);
  state::Session both = state::Session::load(path);
  const state::Folds& folds = both.folds["w1"];
  EXPECT_EQ(folds.collapsed, (std::vector<std::string>{"r1", "r2"})) << read_text(path);
  EXPECT_EQ(folds.open_folders, std::vector<std::string>{"f2"});
  EXPECT_EQ(folds.tab_pins.count("g"), 1u);
  EXPECT_EQ(tab_ids(both), (std::vector<std::string>{"t1", "t3", "t2"}));

  // This one renames a tab; the other renames it again and unfolds r1; this one's next save of
  // something else keeps both of the other's choices.
  state::AppTab& first = mine.app_tabs.tabs.front();
  first.name = "mine";
  writes.write(path, mine);
  in_other_process([&] {
    state::Session theirs = state::Session::load(path);
    state::SessionWrites other(theirs);
    theirs.app_tabs.tabs.front().name = "theirs";
    std::erase(theirs.folds["w1"].collapsed, "r1");
    other.write(path, theirs);
  });
  mine.record_page("w1", state::saved::Graph{});
  writes.write(path, mine);
  state::Session later = state::Session::load(path);
  ASSERT_FALSE(later.app_tabs.tabs.empty());
  EXPECT_EQ(later.app_tabs.tabs.front().name, std::optional<std::string>("theirs")) << read_text(path);
  EXPECT_FALSE(holds(later.folds["w1"].collapsed, "r1")) << read_text(path);
  EXPECT_TRUE(holds(later.folds["w1"].collapsed, "r2"));
  EXPECT_EQ(later.pages.count("w1"), 1u);
}

// A saved issue view renamed here survives the other process's change of another view of the
// same workspace, and the other's change survives this one's.
TEST(TwoWriters, SessionIssueViewsMergeViewByView) {
  TempFolder dir("two-views");
  const fs::path path = dir / "app.json";
  const auto view = [](std::string id, std::string name) {
    state::SavedIssueView v;
    v.id = std::move(id);
    v.name = std::move(name);
    v.state = json::Value::object({{"grouping", "status"}});
    return v;
  };
  {
    state::Session start;
    start.issue_views["w1"].saved = {view("a", "Mine"), view("b", "Theirs")};
    state::SessionWrites(state::Session{}).write(path, start);
  }
  // Both started from that file; this one renames its view, then the other, which never saw the
  // rename, regroups the other view.
  state::Session mine = state::Session::load(path);
  state::SessionWrites writes(mine);
  state::Session theirs = state::Session::load(path);
  state::SessionWrites other(theirs);
  mine.issue_views["w1"].saved[0].name = "Renamed here";
  writes.write(path, mine);
  theirs.issue_views["w1"].saved[1].state = json::Value::object({{"grouping", "priority"}});
  in_other_process([&] { other.write(path, theirs); });
  const state::Session both = state::Session::load(path);
  const auto& saved = both.issue_views.at("w1").saved;
  ASSERT_EQ(saved.size(), 2u) << read_text(path);
  EXPECT_EQ(saved[0].name, "Renamed here") << read_text(path);
  EXPECT_EQ(saved[1].state, json::Value::object({{"grouping", "priority"}})) << read_text(path);
}

// Two processes changing two display choices of the same view (the layout here, sub-issues
// there) keep both: the other's choice is not put back by this one's stale copy of the view.
TEST(TwoWriters, SessionIssueViewChoicesMergeChoiceByChoice) {
  TempFolder dir("two-view-choices");
  const fs::path path = dir / "app.json";
  {
    state::Session start;
    start.issue_views["w1"].states = {{"all", json::Value::object({{"layout", "list"}, {"showSubIssues", true}})}};
    state::SessionWrites(state::Session{}).write(path, start);
  }
  state::Session mine = state::Session::load(path);
  state::SessionWrites writes(mine);
  state::Session theirs = state::Session::load(path);
  state::SessionWrites other(theirs);
  mine.issue_views["w1"].states[0].second = json::Value::object({{"layout", "board"}, {"showSubIssues", true}});
  writes.write(path, mine);
  theirs.issue_views["w1"].states[0].second = json::Value::object({{"layout", "list"}, {"showSubIssues", false}});
  in_other_process([&] { other.write(path, theirs); });
  const state::Session both = state::Session::load(path);
  const auto& states = both.issue_views.at("w1").states;
  ASSERT_EQ(states.size(), 1u) << read_text(path);
  EXPECT_EQ(states[0].second, json::Value::object({{"layout", "board"}, {"showSubIssues", false}})) << read_text(path);
}

// A keyed file (sections.json, agents-view.json): a key this process set once is not put back
// by its next save of another key.
// Reopening the only tab this one closed empties its list; the tab the other closed stays
// reopenable after a restart. The same for the last agent unmuted here.
TEST(TwoWriters, EmptyingASetKeepsTheOthersElements) {
  TempFolder dir("two-closed");
  const fs::path path = dir / "app.json";
  state::SessionWrites(state::Session{}).write(path, state::Session{});
  auto closed = [](const std::string& label) {
    return state::ClosedEntry(state::closed::Tab{label, *json::parse(R"({"spaceId": "s1", "tabId": ")" + label + R"("})")});
  };

  state::Session mine = state::Session::load(path);
  state::SessionWrites writes(mine);
  in_other_process([&] {
    state::Session theirs = state::Session::load(path);
    state::SessionWrites other(theirs);
    theirs.closed_tabs.push_back(closed("theirs"));
    theirs.muted_agents.insert("a-theirs");
    other.write(path, theirs);
  });
  mine.closed_tabs.push_back(closed("mine"));
  mine.muted_agents.insert("a-mine");
  writes.write(path, mine);
  ASSERT_EQ(state::Session::load(path).closed_tabs.size(), 2u) << read_text(path);

  mine.closed_tabs.clear();
  mine.muted_agents.clear();
  writes.write(path, mine);
  state::Session after = state::Session::load(path);
  ASSERT_EQ(after.closed_tabs.size(), 1u) << read_text(path);
  EXPECT_EQ(std::get<state::closed::Tab>(after.closed_tabs.front()).label, "theirs");
  EXPECT_EQ(after.muted_agents, std::set<std::string>{"a-theirs"});
}

// Closed tabs are kept oldest first, so that Reopen brings back the latest close after a
// restart: the tab this one closed after the other's goes after it, and both together keep only
// the newest the file holds.
TEST(TwoWriters, ClosedTabsKeepTheOrderOfClosing) {
  TempFolder dir("two-closed-order");
  const fs::path path = dir / "app.json";
  state::SessionWrites(state::Session{}).write(path, state::Session{});
  auto closed = [](const std::string& label) {
    return state::ClosedEntry(state::closed::Tab{label, *json::parse(R"({"spaceId": "s1", "tabId": ")" + label + R"("})")});
  };
  auto labels = [](const state::Session& s) {
    std::vector<std::string> out;
    for (const auto& e : s.closed_tabs) out.push_back(std::get<state::closed::Tab>(e).label);
    return out;
  };

  state::Session mine = state::Session::load(path);
  state::SessionWrites writes(mine);
  in_other_process([&] {
    state::Session theirs = state::Session::load(path);
    state::SessionWrites other(theirs);
    theirs.closed_tabs.push_back(closed("t-1013"));
    other.write(path, theirs);
  });
  mine.closed_tabs.push_back(closed("t-1010"));
  writes.write(path, mine);
  EXPECT_EQ(labels(state::Session::load(path)), (std::vector<std::string>{"t-1013", "t-1010"})) << read_text(path);

  // Each with a full list of its own: the file keeps the newest 20, this process's last.
  in_other_process([&] {
    state::Session theirs = state::Session::load(path);
    state::SessionWrites other(theirs);
    for (int i = 0; i < 20; ++i) theirs.closed_tabs.push_back(closed("theirs-" + std::to_string(i)));
    theirs.closed_tabs = state::app_tabs::last_closed_entries(theirs.closed_tabs);
    other.write(path, theirs);
  });
  for (int i = 0; i < 20; ++i) mine.closed_tabs.push_back(closed("mine-" + std::to_string(i)));
  mine.closed_tabs = state::app_tabs::last_closed_entries(mine.closed_tabs);
  writes.write(path, mine);
  const std::vector<std::string> kept = labels(state::Session::load(path));
  ASSERT_EQ(kept.size(), 20u) << read_text(path);
  EXPECT_EQ(kept.front(), "mine-0") << read_text(path);
  EXPECT_EQ(kept.back(), "mine-19") << read_text(path);
}

TEST(TwoWriters, KeyedFileKeysSetBefore) {
  TempFolder dir("two-keyed");
  const fs::path path = dir / "app.sections.json";
  gui::TestApp t;
  auto file = state::KeyedFile::open(t.app(), path);
  file->set_flag("agents.ended", true, t.app());
  t.run_until_parked();
  in_other_process([&] {
    gui::TestApp other;
    state::KeyedFile::open(other.app(), path)->set_flag("agents.ended", false, other.app());
    other.run_until_parked();
  });
  file->set_flag("issues.done", true, t.app());
  t.run_until_parked();
  gui::TestApp next_start;
  auto read = state::KeyedFile::open(next_start.app(), path);
  EXPECT_EQ(read->flag("agents.ended"), false) << read->text();
  EXPECT_EQ(read->flag("issues.done"), true);
}

// canvas.json: cards folded in one canvas by both, and the expert flag set by one and changed
// by the other before the first's next change.
TEST(TwoWriters, CanvasPrefs) {
  TempFolder dir("two-canvas");
  const fs::path path = dir / "app.canvas.json";
  const std::string key = "space.s1";
  auto save_scope = [&](const canvas_prefs::ScopePrefs& scope, bool expert) {
    canvas_prefs::update(path, [&](canvas_prefs::CanvasPrefs& p) { canvas_prefs::set_scope(p, key, scope, expert); });
  };

  canvas_prefs::CanvasPrefs loaded = canvas_prefs::load(path);
  canvas_prefs::ScopePrefs mine = canvas_prefs::scope(loaded, key);
  bool expert = loaded.expert;
  in_other_process([&] {
    canvas_prefs::CanvasPrefs theirs_loaded = canvas_prefs::load(path);
    canvas_prefs::ScopePrefs theirs = canvas_prefs::scope(theirs_loaded, key);
    theirs.collapsed.insert("tab:b");
    canvas_prefs::update(path, [&](canvas_prefs::CanvasPrefs& p) {
      canvas_prefs::set_scope(p, key, theirs, theirs_loaded.expert);
    });
    canvas_prefs::set_canvas_space(path, "s2", true);
  });
  mine.collapsed.insert("tab:a");
  expert = true;
  save_scope(mine, expert);
  canvas_prefs::set_canvas_space(path, "s1", true);
  canvas_prefs::CanvasPrefs both = canvas_prefs::load(path);
  EXPECT_EQ(both.collapsed[key], (std::vector<std::string>{"tab:a", "tab:b"})) << read_text(path);
  EXPECT_EQ(both.canvas_spaces, (std::set<std::string>{"s1", "s2"}));
  EXPECT_TRUE(both.expert);

  in_other_process([&] {
    canvas_prefs::CanvasPrefs theirs_loaded = canvas_prefs::load(path);
    canvas_prefs::update(path, [&](canvas_prefs::CanvasPrefs& p) {
      canvas_prefs::set_scope(p, key, canvas_prefs::scope(theirs_loaded, key), false);
    });
  });
  mine.layout = canvas::CanvasLayoutKind::Tree;
  save_scope(mine, expert);
  canvas_prefs::CanvasPrefs later = canvas_prefs::load(path);
  EXPECT_FALSE(later.expert) << read_text(path);
  EXPECT_EQ(later.layouts[key], "tree");
  // What the file shows and the temporary name are the state files' own.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

// details.json: a block this process unfolded and the other folded again stays folded after
// this process folds a library group.
TEST(TwoWriters, DetailsPrefsSetBefore) {
  TempFolder dir("two-details");
  const fs::path path = dir / "app.details.json";
  details_prefs::DetailsPrefs mine = details_prefs::load(path);
  mine.flip(details_prefs::DetailsSection::Done);
  details_prefs::save(mine, path);
  in_other_process([&] {
    details_prefs::DetailsPrefs theirs = details_prefs::load(path);
    theirs.flip(details_prefs::DetailsSection::Done);
    details_prefs::save(theirs, path);
  });
  details_prefs::toggle_key(mine.library_closed, "skill");
  details_prefs::save(mine, path);
  details_prefs::DetailsPrefs later = details_prefs::load(path);
  EXPECT_FALSE(later.done_open) << read_text(path);
  EXPECT_TRUE(later.library_group_closed("skill"));
}

// graph.json: kinds hidden by both stay hidden, one shown again by the other stays shown.
TEST(TwoWriters, GraphPageHiddenKinds) {
  TempFolder dir("two-graph");
  const fs::path path = dir / "app.graph.json";
  graph_prefs::GraphPagePrefs mine = graph_prefs::load(path);
  mine.hidden = {"skill"};
  graph_prefs::save(mine, path);
  in_other_process([&] {
    graph_prefs::GraphPagePrefs theirs = graph_prefs::load(path);
    theirs.hidden = {"agent"};  // shows "skill" again, hides "agent"
    graph_prefs::save(theirs, path);
  });
  mine.hidden.push_back("issue");
  graph_prefs::save(mine, path);
  const std::vector<std::string> hidden = graph_prefs::load(path).hidden;
  EXPECT_EQ(std::set<std::string>(hidden.begin(), hidden.end()), (std::set<std::string>{"agent", "issue"}))
      << read_text(path);
}

// A details file that gives a key twice is shown as the defaults; the first toggle writes the
// defaults with that toggle, not the values of the file it refused.
TEST(DetailsPrefsFile, ARefusedFileGivesNoValuesToTheFirstToggle) {
  TempFolder dir("details-refused");
  const fs::path path = dir / "app.details.json";
  write_text(path, R"({"summary_open": false, "steps_open": true, "steps_open": true})");
  details_prefs::DetailsPrefs shown = details_prefs::load(path);
  EXPECT_TRUE(shown.summary_open);
  shown.flip(details_prefs::DetailsSection::Steps);
  details_prefs::save(shown, path);
  details_prefs::DetailsPrefs restarted = details_prefs::load(path);
  EXPECT_TRUE(restarted.summary_open) << read_text(path);
  EXPECT_FALSE(restarted.steps_open);
}

}  // namespace
