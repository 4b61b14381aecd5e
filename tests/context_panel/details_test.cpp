// The details variant: properties, steps, written files, and the folds kept in details.json.
#include "panel_fixture.h"
#include "state/context_panel/details_prefs.h"
#include "state/lookups.h"

namespace {

using ctx_test::PanelFixture;
using ctx_test::rate_pane;
namespace pe = views::workbench::panel_event;

context_panel::PaneContext agent() {
  auto p = rate_pane();
  p.steps = {{"Read the pipeline", true, false}, {"Add the middleware", true, false}, {"Cover bursts", false, true}, {"Document it", false, false}};
  p.summary = {"First paragraph.", "Second paragraph."};
  p.branch = "rate-limits";
  p.seat = "claude::work";
  p.written_paths = {"/home/demo/src/api/src/a.ts", "/home/demo/src/api/src/lib/b.ts", "/tmp/out/report.csv"};
  return p;
}

TEST(ContextDetails, PropertiesAndStepGroups) {
  PanelFixture p({.details_mode = true});
  EXPECT_NE(p.text().find("Noagentinthispane."), std::string::npos);
  p.focus(agent());
  EXPECT_EQ(p.text_of("details-status"), "Working");
  EXPECT_EQ(p.text_of("details-progress"), "2of4steps");
  EXPECT_EQ(p.text_of("steps-count"), "2/4");
  EXPECT_NE(p.text_of("details-provider").find("work"), std::string::npos);
  EXPECT_TRUE(p.shows("steps-progress"));
  EXPECT_TRUE(p.shows("steps-todo"));
  EXPECT_TRUE(p.shows("steps-done"));
  EXPECT_TRUE(p.shows("step-2"));   // in progress
  EXPECT_FALSE(p.shows("step-0"));  // "Done" starts folded
  // A blocked agent still has its current step in progress; an idle agent's is to do.
  auto blocked = agent();
  blocked.activity = api::AgentActivity::Blocked;
  p.focus(blocked);
  EXPECT_EQ(p.text_of("details-status"), "Blocked");
  EXPECT_TRUE(p.shows("steps-progress"));
  auto idle = agent();
  idle.activity = api::AgentActivity::Idle;
  p.focus(idle);
  EXPECT_FALSE(p.shows("steps-progress"));
  EXPECT_EQ(p.text_of("details-status"), "Idle");
  auto queued = idle;
  queued.waiting_kind = api::WaitingKind::Queued;
  p.focus(queued);
  EXPECT_EQ(p.text_of("details-status"), "Queued");
  queued.ended = true;
  p.focus(queued);
  EXPECT_EQ(p.text_of("details-status"), "Ended");
}

// The Space chip draws the icon the user gave the space (here its letter), else its kind's icon.
TEST(ContextDetails, TheSpaceChipShowsTheSpacesOwnIcon) {
  PanelFixture p({.details_mode = true});
  p.focus(agent());
  EXPECT_EQ(p.text_of("details-space"), "api");
  api::IconAppearance letter;
  letter.draw = api::IconLetter{};
  letter.source = api::IconSource::Custom;
  entity_icon::SpaceIconEntry entry;
  entry.appearance = letter;
  entry.name = "api";
  entity_icon::cache_icons({{"s-api", entry}});
  p.f->redraw();
  EXPECT_EQ(p.text_of("details-space"), "Aapi");
  auto brain = agent();
  brain.space_kind = api::SpaceKind::Brain;  // a brain is always drawn as the brain
  p.focus(brain);
  EXPECT_EQ(p.text_of("details-space"), "api");
  entity_icon::cache_icons({});
}

TEST(ContextDetails, FoldsAreWrittenAtOnceAndSharedByBothPanels) {
  PanelFixture p({.details_mode = true});
  p.focus(agent());
  p.f->w->simulate_click("steps-done");
  p.f->redraw();
  EXPECT_TRUE(p.shows("step-0"));
  p.f->w->simulate_click("summary");
  p.f->redraw();
  EXPECT_FALSE(p.shows("summary-body"));
  auto saved = details_prefs::load(details_prefs::path());
  EXPECT_TRUE(saved.done_open);
  EXPECT_FALSE(saved.summary_open);
  // A second panel made now reads them back.
  gui::Entity<context_panel::ContextPanel> other = *p.panel;
  p.f->t.app().update([&](gui::App& cx) { other = context_panel::ContextPanel::make(cx, {PanelFixture::client(), std::nullopt, true}); });
  EXPECT_TRUE(other.read(p.f->t.app()).prefs.read(p.f->t.app()).prefs.done_open);
}

// A file that gives a key twice is shown as the defaults, and the first fold writes the defaults
// with that one change: none of its refused values comes back.
TEST(ContextDetails, AFileGivingAKeyTwiceIsWrittenBackAsTheDefaults) {
  PanelFixture p({.details_mode = true});
  std::filesystem::create_directories(details_prefs::path().parent_path());
  write_text(details_prefs::path(), R"({"summary_open": false, "summary_open": false, "files_open": false})");
  p.f->t.app().update([&](gui::App& cx) { p.panel = context_panel::ContextPanel::make(cx, {PanelFixture::client(), std::nullopt, true}); });
  p.focus(agent());
  EXPECT_TRUE(p.shows("summary-body"));
  p.f->w->simulate_click("steps-done");
  p.f->redraw();
  EXPECT_TRUE(p.settle([&] { return details_prefs::load(details_prefs::path()).done_open; }));
  auto saved = details_prefs::load(details_prefs::path());
  EXPECT_TRUE(saved.summary_open);
  EXPECT_TRUE(saved.files_open);
}

TEST(ContextDetails, WrittenFilesInsideAndOutsideTheSpace) {
  PanelFixture p({.details_mode = true});
  p.focus(agent());
  std::string t = p.text();
  EXPECT_NE(t.find("Inapi"), std::string::npos);
  EXPECT_NE(t.find("Outsideapi"), std::string::npos);
  EXPECT_TRUE(p.shows("written-file-written:src/lib/b.ts"));
  p.f->w->simulate_click("written-folder-written:src/lib");
  p.f->redraw();
  EXPECT_FALSE(p.shows("written-file-written:src/lib/b.ts"));
  EXPECT_TRUE(p.shows("written-file-written:src/a.ts"));
  p.f->w->simulate_click("written-folder-written-out:/tmp/out");
  p.f->redraw();
  EXPECT_FALSE(p.shows("written-file-written-out:/tmp/out/report.csv"));
  EXPECT_TRUE(p.shows("written-folder-written:src/lib"));  // the inside fold is its own
  p.f->w->simulate_click("written-file-written:src/a.ts");
  ASSERT_EQ(p.events.size(), 1u);
  auto open = std::get<pe::OpenConversationFile>(p.events[0]);
  EXPECT_EQ(open.space, "s-api");
  EXPECT_EQ(open.conversation, "c-rate");
  EXPECT_EQ(open.path, "/home/demo/src/api/src/a.ts");
}

// What a written-files row paints begins 8 + 12 px a level in from the row's left edge.
TEST(ContextDetails, WrittenRowsAreIndentedByTheirDepth) {
  PanelFixture p({.details_mode = true});
  p.focus(agent());
  auto inset = [&](std::string_view id) { return p.painted_inset(id); };
  EXPECT_FLOAT_EQ(inset("written-folder-written:src"), 8.0f);
  EXPECT_FLOAT_EQ(inset("written-folder-written:src/lib"), 20.0f);
  EXPECT_FLOAT_EQ(inset("written-file-written:src/lib/b.ts"), 32.0f);
}

// The caret of a folder outside the space ends as far from the row's right edge as the carets of
// the folders inside it: one column of carets down the list.
TEST(ContextDetails, WrittenFolderCaretsLineUpInsideAndOutsideTheSpace) {
  PanelFixture p({.details_mode = true});
  p.focus(agent());
  auto right_inset = [&](std::string_view id) {
    const auto row = p.f->bounds(id);
    float right = -1e9f;
    for (const auto& s : p.f->w->scene().monochrome_sprites()) {
      const float cx = s.bounds.origin.x + s.bounds.size.width / 2, cy = s.bounds.origin.y + s.bounds.size.height / 2;
      if (cx >= row.origin.x.value && cx < (row.origin.x + row.size.width).value && cy >= row.origin.y.value &&
          cy < (row.origin.y + row.size.height).value)
        right = std::max(right, s.bounds.origin.x + s.bounds.size.width);
    }
    return (row.origin.x + row.size.width).value - right;
  };
  const float inside = right_inset("written-folder-written:src");
  EXPECT_FLOAT_EQ(inside, 8.0f);
  EXPECT_FLOAT_EQ(right_inset("written-folder-written-out:/tmp/out"), inside);
}

}  // namespace

namespace {

// The tool's chip stands in the blanks before the command: nothing of the command under it.
TEST(ContextDetails, TheLastActionsToolChipLeavesTheCommandClear) {
  PanelFixture p({.details_mode = true});
  auto pane = agent();
  pane.last_action = "Bash: rm -rf dist && npm run build";
  p.focus(pane);
  ASSERT_TRUE(p.shows("last-action-tool"));
  EXPECT_EQ(p.text_of("last-action-tool"), "Bash");
  EXPECT_NE(p.text_of("last-action").find("rm-rfdist&&npmrunbuild"), std::string::npos);
}

}  // namespace
