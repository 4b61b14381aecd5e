#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
  p.canvas_spaces = {"b", "a"};
  p.sizes["space.a"]["pane:1"] = {500, 300.5f};
  p.positions["space.a"]["expert"]["tab:1"] = {10, -4};
  p.layouts["space.a"] = "tree";
  // A stale temporary file from a failed rename is overwritten.
  write(t.dir / "state" / "corvex-desktop.canvas.tmp", "junk");
  save(p, t.file());
  EXPECT_FALSE(std::filesystem::exists(t.dir / "state" / "corvex-desktop.canvas.tmp"));
  const std::string text = read(t.file());
  EXPECT_EQ(text.substr(0, 19), "{\n  \"expert\": true,");
  EXPECT_NE(text.find("\"collapsed\": {},\n  \"canvas_spaces\": [\n    \"a\",\n    \"b\"\n  ]"), std::string::npos) << text;
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(load(t.file()), p);
}

TEST(CanvasPrefs, LayoutNamesAndScopes) {
  for (const char* name : {"grid", "Grid", "spiral"}) EXPECT_EQ(layout_of(name), canvas::CanvasLayoutKind::Grid);
  EXPECT_EQ(layout_of("free"), canvas::CanvasLayoutKind::Free);
  CanvasPrefs p;
  p.layouts["space.a"] = "spiral";
  ScopePrefs s = scope(p, "space.a");
  EXPECT_EQ(s.layout, canvas::CanvasLayoutKind::Grid);
  set_scope(p, "space.a", s, false);
  EXPECT_FALSE(p.layouts.contains("space.a"));  // the grid is never written
  s.collapsed = {"tab:b", "tab:a"};
  s.positions["simple"]["tab:a"] = {1, 2};
  set_scope(p, "space.a", s, true);
  EXPECT_EQ(p.collapsed.at("space.a"), (std::vector<std::string>{"tab:a", "tab:b"}));
  EXPECT_EQ(scope(p, "space.a"), s);
  EXPECT_TRUE(p.expert);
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
    set_scope(p, "space.b", s, p.expert);
  });
  CanvasPrefs p = load(t.file());
  EXPECT_EQ(p.sizes.at("all").at("pane:x"), (Pair{400, 300}));
  EXPECT_EQ(p.layouts.at("space.b"), "columns");
}

TEST(CanvasPrefs, CanvasSpacesWriteOnlyOnChange) {
  TempDir t;
  set_canvas_space(t.file(), "s1", false);
  EXPECT_FALSE(std::filesystem::exists(t.file()));
  set_canvas_space(t.file(), "s1", true);
  EXPECT_TRUE(load(t.file()).canvas_spaces.contains("s1"));
  const auto stamp = std::filesystem::last_write_time(t.file());
  std::filesystem::last_write_time(t.file(), stamp - std::chrono::hours(1));
  set_canvas_space(t.file(), "s1", true);
  EXPECT_EQ(std::filesystem::last_write_time(t.file()), stamp - std::chrono::hours(1));
  set_canvas_space(t.file(), "s1", false);
  EXPECT_FALSE(load(t.file()).canvas_spaces.contains("s1"));
}
