/*
 * Checks how stored settings become usable values and how they are written back. The file tests
 * each work in a temporary folder and compare loaded values and, for several writes, the exact
 * text on disk. Content that cannot be used gives the default instead of an error. Tests that look
 * up the state folder set XDG_STATE_HOME before the first call and unset it at the end, because
 * the environment belongs to the whole process.
 */
#include "state/shell_prefs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "json/json.h"
#include "../support/test_files.h"

namespace {

using state::ClientLayout;

TEST(Zoom, RoundsToTensWithinFiftyToOneFifty) {
  struct Case {
    std::optional<std::uint32_t> stored;
    std::uint32_t zoom;
  };
  // Halves round up before the result is held to 50 to 150: 104 gives 100, 105 gives 110 and 54
  // gives 50. The largest 32-bit value catches overflow: adding 5 to it before dividing would wrap
  // to 4 and end at 50 instead of 150.
  for (auto [stored, zoom] : std::vector<Case>{{104, 100}, {105, 110}, {54, 50}, {55, 60}, {149, 150}, {400, 150},
                                               {0, 50}, {4294967295u, 150}, {std::nullopt, 100}}) {
    EXPECT_EQ(state::effective_zoom(stored), zoom) << stored.value_or(0);
  }
  // 264 serves both as the default and as the lower bound; 560 is the upper bound.
  EXPECT_EQ(state::effective_width(std::nullopt), 264);
  EXPECT_EQ(state::effective_width(100.0f), 264);
  EXPECT_EQ(state::effective_width(300.0f), 300);
  EXPECT_EQ(state::effective_width(900.0f), 560);
}

TEST(Layout, ReadsKnownKeysAndRefusesRepeatedOnes) {
  TempFolder dir("layout-read");
  auto layout_file = dir / "a.layout.json";
  write_text(layout_file, R"({"zoom_percent": 104, "unknown": [1], "library_workspace": true, "sidebar_width": 300.5})");
  ClientLayout layout = ClientLayout::load(layout_file, dir / "a.json");
  // Loading keeps the stored 104 as it is; the rounding to 100 belongs to effective_zoom.
  EXPECT_EQ(layout.zoom_percent, 104u);
  EXPECT_EQ(layout.sidebar_width, 300.5f);
  EXPECT_TRUE(layout.library_workspace);

  // One repeated key discards the whole file, so the valid context_open is lost as well.
  const std::string repeated = R"({"sidebar_width": 300, "sidebar_width": 310, "context_open": true})";
  write_text(layout_file, repeated);
  EXPECT_EQ(ClientLayout::load(layout_file, dir / "a.json"), ClientLayout{});
  EXPECT_EQ(read_text(layout_file), repeated);  // unreadable: not rewritten

  // The number 1 is not accepted as a boolean.
  write_text(layout_file, R"({"sidebar_collapsed": 1})");
  EXPECT_EQ(ClientLayout::load(layout_file, dir / "a.json"), ClientLayout{});
}

TEST(Layout, WritesTwelveMembersAndDropsLibraryWorkspace) {
  TempFolder dir("layout-write");
  ClientLayout layout;
  layout.library_workspace = true;
  layout.context_width = 300;
  // JSON has no infinity, so this width is written as null, just like one that was not set.
  layout.details_width = std::numeric_limits<float>::infinity();
  layout.write_json(dir / "l.json");
  EXPECT_EQ(read_text(dir / "l.json"), R"({
  "sidebar_width": null,
  "sidebar_collapsed": false,
  "context_open": false,
  "context_width": 300.0,
  "details_open": null,
  "zoom_percent": null,
  "run_by_kind": false,
  "run_show_corvex": false,
  "details_width": null,
  "agent_panel_tab": null,
  "library_scope": null,
  "pulls_by_space": false,
  "agents_by_space": false
})");
}

TEST(Layout, MissingFileTakesTheOlderStateFileAndWritesAtOnce) {
  TempFolder dir("layout-legacy");
  write_text(dir / "a.json", R"({"workspace": null, "pages": {}, "sidebar_collapsed": true, "context_width": 300})");
  ClientLayout layout = ClientLayout::load(dir / "a.layout.json", dir / "a.json");
  EXPECT_TRUE(layout.sidebar_collapsed);
  EXPECT_EQ(layout.context_width, 300.0f);
  // Parsing the written text directly proves the file's content; another load could hide a bad
  // file by falling back on the older one.
  auto written = json::from_text<ClientLayout>(read_text(dir / "a.layout.json"));
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, layout);

  // Neither file: defaults, and the layout file is made.
  EXPECT_EQ(ClientLayout::load(dir / "b.layout.json", dir / "b.json"), ClientLayout{});
  EXPECT_TRUE(std::filesystem::exists(dir / "b.layout.json"));
}

TEST(Mode, ReadsExactTextsAndSetReportsOnlyChanges) {
  TempFolder dir("mode");
  setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  setenv("CX_APP_ID", "mode-test", 1);
  auto path = state::app_mode::file_path();
  EXPECT_EQ(path, dir / "corvex" / "mode-test.mode.json");
  struct Case {
    const char* text;
    state::AppMode mode;
  };
  std::filesystem::create_directories(path.parent_path());
  // The match is case-sensitive and extra keys are allowed, but a repeated key is refused even
  // when both values agree. Whatever is refused reads as Dev.
  for (auto [text, mode] : std::vector<Case>{{R"({"mode": "Studio"})", state::AppMode::Dev},
                                             {R"({"mode": "studio", "x": 1})", state::AppMode::Studio},
                                             {R"({"mode": "studio", "mode": "studio"})", state::AppMode::Dev},
                                             {R"(["studio"])", state::AppMode::Dev},
                                             {"{}", state::AppMode::Dev}}) {
    write_text(path, text);
    EXPECT_EQ(state::app_mode::load(path), mode) << text;
  }

  int changes = 0;
  // Fixes the starting mode, so that the first set below counts as a change.
  state::app_mode::set_current(state::AppMode::Dev);
  state::app_mode::set(state::AppMode::Studio, [&] { ++changes; });
  EXPECT_EQ(read_text(path), "{\n  \"mode\": \"studio\"\n}");
  // With the file gone, the second set shows two things apart: the callback stays silent for an
  // equal mode, yet the file is written.
  std::filesystem::remove(path);
  state::app_mode::set(state::AppMode::Studio, [&] { ++changes; });
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(std::filesystem::exists(path));  // rewritten all the same
  EXPECT_EQ(state::app_mode::current(), state::AppMode::Studio);
  unsetenv("CX_APP_ID");
  unsetenv("XDG_STATE_HOME");
}

TEST(FirstRun, FalseOnceTheMarkerOrTheSessionFileExists) {
  TempFolder dir("first-run");
  setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
  std::filesystem::create_directories(dir / "corvex");
  // The state folder alone does not count as an earlier run.
  EXPECT_TRUE(state::detect_first_run("fr"));
  write_text(dir / "corvex" / "fr.onboarded", "");
  EXPECT_FALSE(state::detect_first_run("fr"));
  // With the marker removed, the session file is the only thing left that can give false.
  std::filesystem::remove(dir / "corvex" / "fr.onboarded");
  write_text(dir / "corvex" / "fr.json", "{}");
  EXPECT_FALSE(state::detect_first_run("fr"));
  unsetenv("XDG_STATE_HOME");
}

TEST(AgentAsk, SavesAndLoads) {
  TempFolder dir("ask");
  auto path = dir / "a.agent-ask.json";
  EXPECT_FALSE(state::agent_ask::load(path));
  state::agent_ask::save(true, path);
  EXPECT_EQ(read_text(path), "{\n  \"ask\": true\n}");
  EXPECT_TRUE(state::agent_ask::load(path));
  // A text is not taken for a boolean, so this reads like a missing file.
  write_text(path, R"({"ask": "yes"})");
  EXPECT_FALSE(state::agent_ask::load(path));
}

}  // namespace
