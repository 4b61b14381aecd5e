/*
 * Checks how canvas preferences are loaded, saved and changed, from whole files down to the
 * settings of one scope. A scope's settings are taken out of CanvasPrefs with scope() as a
 * ScopePrefs, edited, and put back with set_scope(), which replaces them, or change_scope(), which
 * carries over only the difference between two states. update() wraps such an edit in a load and a
 * save, so what the edit leaves alone stays in the file. Each file test works in its own TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "state/canvas/prefs.h"

using namespace canvas_prefs;

namespace {

struct TempDir {
  std::filesystem::path dir;
  TempDir() {
    dir = std::filesystem::temp_directory_path() / ("canvas_prefs_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
  }
  ~TempDir() { std::filesystem::remove_all(dir); }
  // The "state" folder does not exist at first, so a test that saves before writing anything also
  // relies on the code under test to create it.
  std::filesystem::path file() const { return dir / "state" / "corvex-desktop.canvas.json"; }
};

void write(const std::filesystem::path& p, std::string_view text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

std::string read(const std::filesystem::path& p) {
  std::stringstream s;
  s << std::ifstream(p).rdbuf();
  return s.str();
}

}  // namespace

// Unlike an unknown key, a known key with a bad value makes the whole file read as defaults. A
// size, for example, needs two numbers, so [120] is not taken as a width alone.
TEST(CanvasPrefs, BadFilesReadAsDefaults) {
  TempDir t;
  EXPECT_EQ(load(t.file()), CanvasPrefs{});
  const char* bad[] = {R"({"expert": null})", R"({"sizes": {"all": {"tab:a": [120]}}})", R"({"expert": true, "expert": false})",
                       R"({"layouts": {"all": 3}})", R"({"collapsed": {"all": [1]}})", R"({"sizes": 4})", R"({} x)", "{\"layouts\":{\"a\":\"\xff\"}}"};
  for (const char* text : bad) {
    write(t.file(), text);
    EXPECT_EQ(load(t.file()), CanvasPrefs{}) << text;
  }
  write(t.file(), R"({"expert": true, "unknown": [1, {"x": 2}]})");
  CanvasPrefs p = load(t.file());
  EXPECT_TRUE(p.expert);
  EXPECT_TRUE(p.sizes.empty());
}

TEST(CanvasPrefs, WritesPrettyThroughATmpSibling) {
  TempDir t;
  CanvasPrefs p;
  p.expert = true;
  // Given as b, a but expected in the file as a, b: the order is sorted, not that of insertion.
  p.canvas_spaces = {"b", "a"};
  // 300.5 has an exact binary form, so the comparison after the round trip can be exact.
  p.sizes["space.a"]["pane:1"] = {500, 300.5f};
  p.positions["space.a"]["expert"]["tab:1"] = {10, -4};
  p.layouts["space.a"] = "tree";
  // A stale temporary file from a failed rename is overwritten.
  write(t.dir / "state" / "corvex-desktop.canvas.tmp", "junk");
  save(p, t.file());
  EXPECT_FALSE(std::filesystem::exists(t.dir / "state" / "corvex-desktop.canvas.tmp"));
  const std::string text = read(t.file());
  EXPECT_EQ(text.substr(0, 19), "{\n  \"expert\": true,");
  // An empty map is still written, as {}, rather than left out.
  EXPECT_NE(text.find("\"collapsed\": {},\n  \"canvas_spaces\": [\n    \"a\",\n    \"b\"\n  ]"), std::string::npos) << text;
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(load(t.file()), p);
}

TEST(CanvasPrefs, LayoutNamesAndScopes) {
  for (const char* name : {"grid", "Grid", "spiral"}) EXPECT_EQ(layout_of(name), canvas::CanvasLayoutKind::Grid);
  for (const auto& [name, kind] : {std::pair{"tree", canvas::CanvasLayoutKind::Tree}, std::pair{"columns", canvas::CanvasLayoutKind::Columns},
                                    std::pair{"free", canvas::CanvasLayoutKind::Free}})
    EXPECT_EQ(layout_of(name), kind) << name;
  CanvasPrefs p;
  p.layouts["space.a"] = "spiral";
  ScopePrefs s = scope(p, "space.a");
  EXPECT_EQ(s.layout, canvas::CanvasLayoutKind::Grid);
  // Putting back a grid layout erases the stored "spiral", because a missing entry already means
  // grid.
  set_scope(p, "space.a", s, false);
  EXPECT_FALSE(p.layouts.contains("space.a"));  // the grid is never written
  s.collapsed = {"tab:b", "tab:a"};
  s.positions["simple"]["tab:a"] = {1, 2};
  set_scope(p, "space.a", s, true);
  // ScopePrefs holds the collapsed keys as a set, the file struct as a sorted vector.
  EXPECT_EQ(p.collapsed.at("space.a"), (std::vector<std::string>{"tab:a", "tab:b"}));
  EXPECT_EQ(scope(p, "space.a"), s);
  EXPECT_TRUE(p.expert);
  // Empty settings remove the scope's entries altogether, so the outer maps end up empty too and
  // no bare "space.a" is left behind.
  set_scope(p, "space.a", ScopePrefs{}, true);
  EXPECT_TRUE(p.collapsed.empty());
  EXPECT_TRUE(p.positions.empty());
}

TEST(CanvasPrefs, UpdatesKeepOtherScopes) {
  TempDir t;
  update(t.file(), [](CanvasPrefs& p) { p.sizes["all"]["pane:x"] = {400, 300}; });
  // Another canvas changes its layout after the first one was built: the first's sizes stay.
  update(t.file(), [](CanvasPrefs& p) {
    ScopePrefs s = scope(p, "space.b");
    s.layout = canvas::CanvasLayoutKind::Columns;
    // set_scope also writes the expert flag, which is shared by all scopes, so the current value
    // is handed back to keep it.
    set_scope(p, "space.b", s, p.expert);
  });
  CanvasPrefs p = load(t.file());
  EXPECT_EQ(p.sizes.at("all").at("pane:x"), (Pair{400, 300}));
  EXPECT_EQ(p.layouts.at("space.b"), "columns");
}

TEST(CanvasPrefs, CanvasSpacesWriteOnlyOnChange) {
  TempDir t;
  // Removing a space that was not listed changes nothing, so not even a file appears.
  set_canvas_space(t.file(), "s1", false);
  EXPECT_FALSE(std::filesystem::exists(t.file()));
  set_canvas_space(t.file(), "s1", true);
  EXPECT_TRUE(load(t.file()).canvas_spaces.contains("s1"));
  const auto stamp = std::filesystem::last_write_time(t.file());
  // Sets the file's time back an hour, so that a rewrite would show even where the clock of the
  // file system is coarse.
  std::filesystem::last_write_time(t.file(), stamp - std::chrono::hours(1));
  set_canvas_space(t.file(), "s1", true);
  EXPECT_EQ(std::filesystem::last_write_time(t.file()), stamp - std::chrono::hours(1));
  set_canvas_space(t.file(), "s1", false);
  EXPECT_FALSE(load(t.file()).canvas_spaces.contains("s1"));
}

// Two programs on one state folder (two spellings of its path, so two shares): after the file is
// read again in one, a change of one card there keeps the layout the other program chose.
TEST(CanvasPrefs, TwoProgramsKeepEachOthersLayout) {
  TempDir t;
  write(t.file(), "{}");
  // The link lies beside the directory, not in it, so TempDir does not remove it and the test does
  // so at its end.
  const std::filesystem::path link = t.dir.string() + "-link";
  std::filesystem::create_directory_symlink(t.dir, link);
  const std::filesystem::path other = link / "state" / "corvex-desktop.canvas.json";
  // Both snapshots are taken before either program writes, so this one still has the grid when the
  // other has already chosen the tree.
  const ScopePrefs mine = scope(load(t.file()), "space.s");
  ScopePrefs theirs = scope(load(other), "space.s");
  theirs.layout = canvas::CanvasLayoutKind::Tree;
  update(other, [&](CanvasPrefs& p) { change_scope(p, "space.s", {}, theirs, false, false); });
  set_canvas_space(t.file(), "s2", true);  // this program reads the file again
  ScopePrefs collapsed = mine;
  collapsed.collapsed.insert("tab:a");
  // The two states passed differ only in the collapsed keys, so the tree stays. Putting the whole
  // scope back with set_scope would have erased it, as this snapshot still says grid.
  update(t.file(), [&](CanvasPrefs& p) { change_scope(p, "space.s", mine, collapsed, false, false); });
  const CanvasPrefs now = load(t.file());
  // The count check lets a missing entry fail the expectation instead of throwing from at().
  EXPECT_EQ(now.layouts.count("space.s") ? now.layouts.at("space.s") : "", "tree");
  EXPECT_EQ(now.collapsed.count("space.s") ? now.collapsed.at("space.s") : std::vector<std::string>{},
            std::vector<std::string>{"tab:a"});
  std::filesystem::remove(link);
}

// One program's successive changes each reach the file, and undoing one removes its entry.
TEST(CanvasPrefs, SuccessiveChangesAllReachTheFile) {
  TempDir t;
  ScopePrefs s = scope(load(t.file()), "space.s");
  // Passes the state before and after the edit, then makes the new state the base of the next
  // change. Without that last step a later removal would be lost: erasing tab:a shows as a
  // difference only if the base already holds it.
  auto change = [&](const std::function<void(ScopePrefs&)>& edit) {
    ScopePrefs next = s;
    edit(next);
    update(t.file(), [&](CanvasPrefs& p) { change_scope(p, "space.s", s, next, false, false); });
    s = next;
  };
  change([](ScopePrefs& x) { x.layout = canvas::CanvasLayoutKind::Columns; });
  change([](ScopePrefs& x) { x.collapsed.insert({"tab:a", "tab:b"}); });
  change([](ScopePrefs& x) { x.collapsed.erase("tab:a"); });
  change([](ScopePrefs& x) { x.sizes["tab:b"] = {300, 200}; });
  change([](ScopePrefs& x) { x.positions["simple"]["tab:b"] = {5, 6}; });
  const CanvasPrefs now = load(t.file());
  EXPECT_EQ(now.layouts.at("space.s"), "columns");
  EXPECT_EQ(now.collapsed.at("space.s"), std::vector<std::string>{"tab:b"});
  EXPECT_EQ(now.sizes.at("space.s").at("tab:b"), (Pair{300, 200}));
  EXPECT_EQ(now.positions.at("space.s").at("simple").at("tab:b"), (Pair{5, 6}));
  // The state kept in memory and the one read back from the file must agree after all five
  // changes.
  EXPECT_EQ(scope(now, "space.s"), s);
  change([](ScopePrefs& x) { x.collapsed.clear(); x.sizes.clear(); x.positions.clear(); });
  const CanvasPrefs cleared = load(t.file());
  EXPECT_FALSE(cleared.collapsed.contains("space.s"));
  EXPECT_FALSE(cleared.sizes.contains("space.s"));
  EXPECT_FALSE(cleared.positions.contains("space.s"));
}
