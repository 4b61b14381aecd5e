#include <chrono>
#include <algorithm>
#include <fstream>
#include <set>

#include "fixture.h"
#include "../support/ui_fixture.h"
#include "state/pull_request/page.h"
#include "views/file_view/code_view.h"
#include "views/ui/page_header.h"
#include "../support/test_paths.h"

namespace pr_test {
namespace {

using namespace std::chrono_literals;
using pull_request::Tab;

const std::string kFiles = std::string(kBase) + "/files";
// The demo request's record with another head commit.
std::string demo_view_with_head(const std::string& sha) {
  std::ifstream in(corvex::test::test_data_dir().parent_path() / "hub/data/api/pull-request/s-web-42.json");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  json::Value routes = *json::parse(text);
  json::Value view = *routes.as_array()[0].find("body");
  std::string out = json::to_text(view);
  const std::string key = "\"headSha\":\"";
  auto at = out.find(key) + key.size();
  out.replace(at, out.find('"', at) - at, sha);
  return out;
}

const std::string kFirstCommit = "4c1d9e0a8b7f6e5d4c3b2a19087f6e5d4c3b2a10";

TEST_F(PageTest, OpensOnTheFilesTabAndAsksOnlyForTheDiffsItShows) {
  open();
  EXPECT_EQ(count("GET", kBase), 1u);
  EXPECT_EQ(count("GET", std::string(kBase) + "/threads"), 1u);
  EXPECT_EQ(count("GET", std::string(kBase) + "/commits"), 1u) << "the first answer does not ask again";
  EXPECT_EQ(count("GET", kFiles), 1u);
  // The tree: folders first, the viewed README with its check, the deleted file struck through.
  EXPECT_TRUE(shown("pr-folder-src/auth"));
  EXPECT_TRUE(shown("pr-folder-docs"));
  EXPECT_TRUE(shown("pr-file-README.md"));
  EXPECT_TRUE(has_text("pr-viewed-count", "1 / 7 files viewed"));
  // Collapsed files (viewed, binary) are never asked for; the others once each, dark.
  auto asked = diff_paths();
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"docs/auth.md", "src/auth/login.ts", "src/auth/redirect.test.ts",
                                             "src/auth/redirect.ts", "src/legacy/session.ts"}));
  EXPECT_EQ(requests("GET", std::string(kBase) + "/lines").at(0).query.find("scheme")->as_string(), "dark");
  EXPECT_TRUE(has_text("pr-diff", "Renamed without changes."));
  EXPECT_TRUE(has_text("pr-header-public/login-hero.png", "Binary"));
  // Threads: the placed one under its line, the unplaced one under its file's caption.
  EXPECT_TRUE(shown("pr-thread-t1"));
  EXPECT_TRUE(shown("pr-comment-c1"));
  EXPECT_TRUE(has_text("pr-diff", "Outdated threads"));
  EXPECT_TRUE(has_text("pr-thread-t4", "src/auth/login.ts · outdated"));
  // Split layout by default: the old and the new line side by side.
  EXPECT_EQ(page().layout, pull_request::DiffLayout::Split);
  EXPECT_TRUE(has_text("pr-diff", "safeRedirect(form.next)"));
}

TEST_F(PageTest, AViewedMarkShowsAtOnceAndIsTakenBackWhenTheHubRefusesIt) {
  open();
  click("pr-header-viewed-src/auth/login.ts");
  auto puts = requests("PUT");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(json::parse(puts[0].body).value(), json::parse(R"({"path":"src/auth/login.ts","viewed":true})").value());
  EXPECT_TRUE(has_text("pr-viewed-count", "2 / 7 files viewed"));
  EXPECT_TRUE(page().collapse_overrides.at("src/auth/login.ts")) << "a file marked viewed folds";

  route(R"({"method":"PUT","path":"/api/spaces/s-web/pull-requests/42/viewed","status":500,"body":{"error":"forge is down"}})");
  click("pr-header-viewed-src/auth/login.ts");
  EXPECT_TRUE(has_text("pr-viewed-count", "2 / 7 files viewed")) << "taken back";
  EXPECT_TRUE(page().collapse_overrides.at("src/auth/login.ts")) << "and folded again";
  EXPECT_TRUE(has_text("pr-viewed-error", "forge is down"));
  hub().reset();
  click("pr-header-viewed-src/auth/redirect.ts");
  EXPECT_FALSE(shown("pr-viewed-error")) << "the next change clears the banner";
}

// A refresh of the threads that fails keeps the cards; the thread moved to with n wears the accent
// border; a resolved thread under its line heads its card with the mark alone.
TEST_F(PageTest, ThreadCardsOutliveAFailedRefreshAndTheCurrentOneIsMarked) {
  open();
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/threads","status":500,"body":{"error":"forge is down"}})");
  t.advance_clock(60s);
  settle();
  EXPECT_EQ(count("GET", std::string(kBase) + "/threads"), 2u);
  EXPECT_TRUE(page().threads.loaded());
  EXPECT_TRUE(shown("pr-thread-t1")) << "the cards stay";
  const auto& pal = theme::palette();
  auto border = [&](const std::string& id) -> std::optional<gui::Rgba> {
    w->draw();
    if (!w->bounds_of(id)) return std::nullopt;
    const auto b = *w->bounds_of(id);
    const float k = w->window().scale_factor();
    for (const auto& q : w->scene().quads())
      if (std::abs(q.bounds.origin.x - b.origin.x.value * k) < 1 && std::abs(q.bounds.origin.y - b.origin.y.value * k) < 1 &&
          std::abs(q.bounds.size.width - b.size.width.value * k) < 1 && q.border_widths.top > 0)
        return q.border_colors.top;
    return std::nullopt;
  };
  ASSERT_TRUE(border("pr-thread-t1"));
  EXPECT_TRUE(views_test::same_color(*border("pr-thread-t1"), pal.panel_line));
  keys("n");
  EXPECT_EQ(page().current_thread, "t1");
  EXPECT_TRUE(views_test::same_color(*border("pr-thread-t1"), pal.accent)) << "the current thread";
  keys("n n");
  ASSERT_EQ(page().current_thread, "t2");
  ASSERT_TRUE(border("pr-thread-t2"));
  EXPECT_TRUE(views_test::same_color(*border("pr-thread-t2"), pal.accent));
  EXPECT_TRUE(has_text("pr-thread-t2", "Resolved"));
  EXPECT_EQ(text("pr-thread-t2").find("redirect.ts"), std::string::npos) << "no location under its line";
}

TEST_F(PageTest, TheLayoutIsKeptForTheNextPage) {
  open();
  const auto file = state_dir / "corvex" / "corvex-desktop.pull-request.json";
  click("pr-layout-split");
  EXPECT_FALSE(std::filesystem::exists(file)) << "choosing the layout shown writes nothing";
  click("pr-layout-unified");
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "{\n  \"layout\": \"unified\"\n}");
  view.reset();
  settle();
  open();
  EXPECT_EQ(page().layout, pull_request::DiffLayout::Unified);
}

TEST_F(PageTest, KeysWalkFilesAndThreadsInTheTreesOrder) {
  open();
  keys("j");
  EXPECT_EQ(page().selected_file, "public/login-hero.png") << "from the first file, the second";
  keys("k k");
  EXPECT_EQ(page().selected_file, "docs/auth.md") << "no wrap at the start";
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    keys("n");
    seen.push_back(page().current_thread.value_or(""));
  }
  // login.ts by line (15, then old 41), then redirect.ts, then round again; the unplaced one never.
  EXPECT_EQ(seen, (std::vector<std::string>{"t1", "t3", "t2", "t1"}));
  EXPECT_EQ(page().selected_file, "src/auth/login.ts");
  keys("p");
  EXPECT_EQ(page().current_thread, "t2");
  keys("v");
  ASSERT_EQ(requests("PUT").size(), 1u);
  EXPECT_NE(requests("PUT")[0].body.find("src/auth/redirect.ts"), std::string::npos);

  // With a filter that lists nothing, v flips the first file of the whole list (not of the tree,
  // whose first file is docs/auth.md), and the count shows it.
  act([](auto& p, auto& c) {
    for (const auto& f : std::vector<api::PullRequestFileEntry>(*p.loaded_files()))
      p.mark_viewed_locally(pull_request::FileListKey{p.view.value.head_sha, std::nullopt}, f.path, true);
    p.selected_file.reset();
    p.set_filter(pull_request::FileFilter::Unviewed, c);
  });
  EXPECT_TRUE(has_text("pr-file-tree", "No files match."));
  EXPECT_TRUE(has_text("pr-viewed-count", "7 / 7 files viewed"));
  keys("v");
  ASSERT_EQ(requests("PUT").size(), 2u);
  EXPECT_EQ(json::parse(requests("PUT")[1].body).value(), json::parse(R"({"path":"src/auth/login.ts","viewed":false})").value());
  EXPECT_TRUE(has_text("pr-viewed-count", "6 / 7 files viewed"));

  // Escape leaves the checks for the tab before them.
  act([](auto& p, auto& c) { p.toggle_checks(c); });
  EXPECT_EQ(page().tab, Tab::Checks);
  keys("escape");
  EXPECT_EQ(page().tab, Tab::Files);
}

TEST_F(PageTest, ALeftPressGivesThePageItsKeysAndEscapeOffTheChecksGoesOnToTheWindow) {
  open();
  int escapes_passed_on = 0;
  t.app().on_action<pull_request::LeaveChecks>([&](const pull_request::LeaveChecks&, gui::App&) { ++escapes_passed_on; });
  auto focused = [&] { return page().focus_handle.contains_focused(w->window()); };
  t.app().update([&](gui::App&) { w->window().blur(); });
  settle();
  ASSERT_FALSE(focused());
  w->simulate_mouse_down(w->center_of("pr-title"), gui::MouseButton::Right);
  w->simulate_mouse_up(w->center_of("pr-title"), gui::MouseButton::Right);
  settle();
  EXPECT_FALSE(focused()) << "a right press leaves the focus where it was";
  click("pr-title");
  EXPECT_TRUE(focused());
  keys("j");
  EXPECT_EQ(page().selected_file, "public/login-hero.png") << "the keys act after the press";

  keys("escape");
  EXPECT_EQ(escapes_passed_on, 1) << "off the checks, escape keeps the window's meaning";
  act([](auto& p, auto& c) { p.toggle_checks(c); });
  keys("escape");
  EXPECT_EQ(page().tab, Tab::Files);
  EXPECT_EQ(escapes_passed_on, 1) << "on the checks, the page takes it";
}

// A field on the page (the checks' log search) keeps the keys while it is pressed; Escape in it,
// or a press elsewhere on the page, gives them back, so the next escape leaves the checks.
struct FieldView {
  gui::Entity<kit::TextEditor> input;
  gui::AnyElement render(gui::Window&, gui::Context<FieldView>&) {
    return gui::div().id("test-field").w(gui::px(200)).h(gui::px(28)).child(gui::AnyView(input));
  }
};

TEST_F(PageTest, EscapeInAFieldOrAPressBesideItGivesTheKeysBackToThePage) {
  checks_view = [](const std::string&, std::uint32_t, gui::App& cx) -> std::optional<gui::AnyView> {
    auto input = ui::search_input(cx, "Search logs");
    return gui::AnyView(cx.new_entity<FieldView>([&](auto&) { return FieldView{input}; }));
  };
  open();
  act([](auto& p, auto& c) { p.toggle_checks(c); });
  ASSERT_TRUE(shown("test-field"));
  click("test-field");
  EXPECT_FALSE(page().focus_handle.is_focused(w->window())) << "the pressed field takes the focus";
  keys("escape");
  EXPECT_EQ(page().tab, Tab::Checks) << "the first escape only leaves the field";
  EXPECT_TRUE(page().focus_handle.is_focused(w->window()));
  keys("escape");
  EXPECT_EQ(page().tab, Tab::Files);

  act([](auto& p, auto& c) { p.toggle_checks(c); });
  click("test-field");
  ASSERT_FALSE(page().focus_handle.is_focused(w->window()));
  click("pr-title");
  EXPECT_TRUE(page().focus_handle.is_focused(w->window()));
  keys("escape");
  EXPECT_EQ(page().tab, Tab::Files);
}

TEST_F(PageTest, TheFilterChipsNarrowTheTreeAndShowTheirChoiceInThePalettesColours) {
  open();
  const auto& pal = theme::palette();
  auto chip_text = [&](const std::string& id) {
    w->draw();
    return views_test::text_color_of(w->scene(), *w->bounds_of(id)).value_or(gui::Rgba{});
  };
  EXPECT_TRUE(views_test::same_color(chip_text("pr-filter-All"), pal.fg));
  EXPECT_TRUE(views_test::has_fill_in(w->scene(), *w->bounds_of("pr-filter-All"), pal.control_active));
  EXPECT_TRUE(views_test::same_color(chip_text("pr-filter-Unviewed"), pal.fg_subtle)) << "an unchosen chip is subtle";
  w->simulate_hover("pr-filter-Unviewed");
  EXPECT_TRUE(views_test::same_color(chip_text("pr-filter-Unviewed"), pal.fg_muted)) << "and muted under the pointer";

  click("pr-filter-Unviewed");
  EXPECT_EQ(page().file_filter, pull_request::FileFilter::Unviewed);
  EXPECT_FALSE(shown("pr-file-README.md")) << "the viewed file leaves the tree";
  EXPECT_TRUE(shown("pr-file-docs/auth.md"));
  EXPECT_TRUE(views_test::same_color(chip_text("pr-filter-Unviewed"), pal.fg));
  click("pr-filter-Unviewed");
  EXPECT_EQ(page().file_filter, pull_request::FileFilter::Unviewed);
}

TEST_F(PageTest, TheFileCaretAndTheKeyCapsWearTheirPaletteTokens) {
  open();
  const auto& pal = theme::palette();
  w->draw();
  ASSERT_TRUE(w->bounds_of("pr-header-docs/auth.md"));
  const auto header = *w->bounds_of("pr-header-docs/auth.md");
  const float scale = w->window().scale_factor();
  std::size_t carets = 0;
  for (const auto& s : views_test::svgs(w->scene(), "icons/caret.svg")) {
    const float x = (s.bounds.origin.x + s.bounds.size.width / 2) / scale, y = (s.bounds.origin.y + s.bounds.size.height / 2) / scale;
    if (y < header.origin.y.value || y > header.origin.y.value + header.size.height.value) continue;
    if (x < header.origin.x.value || x > header.origin.x.value + header.size.width.value) continue;
    ++carets;
    EXPECT_TRUE(views_test::same_color(s.color, pal.fg_faint)) << "the header's caret is in the muted text colour";
  }
  EXPECT_EQ(carets, 1u);
  // The key hints use the shared key cap: subtle text on the control colour.
  const auto hints = *w->bounds_of("pr-key-hints");
  EXPECT_TRUE(views_test::has_fill_in(w->scene(), hints, pal.control));
  EXPECT_TRUE(views_test::same_color(views_test::text_color_of(w->scene(), hints).value_or(gui::Rgba{}), pal.fg_subtle));
}

// Body text, muted text and the rename letter each take their own step of the palette: a step too
// strong made muted labels read as body text and renames look like links.
TEST_F(PageTest, BodyMutedAndRenameTextsTakeTheirOwnPaletteColours) {
  open();
  const auto& pal = theme::palette();
  w->draw();
  const auto header = *w->bounds_of("pr-header-docs/auth.md");
  const auto rename = views_test::glyph_sprite(*w, "pr-header-docs/auth.md", 'R');
  ASSERT_TRUE(rename);
  EXPECT_TRUE(views_test::same_color(rename->color, pal.merged)) << "a renamed file's letter";
  // The renamed file's message row lies just under its header.
  gui::Bounds<gui::Pixels> below = header;
  below.origin.y = header.origin.y + header.size.height;
  below.size.height = header.size.height * 2;
  ASSERT_EQ(views_test::text_in(w->scene(), below).rfind("Renamed", 0), 0u);
  EXPECT_TRUE(views_test::same_color(views_test::text_color_of(w->scene(), below).value_or(gui::Rgba{}), pal.fg_subtle))
      << "the section's message is body text";
  const auto binary = views_test::glyph_sprite(*w, "pr-header-public/login-hero.png", 'B');
  ASSERT_TRUE(binary);
  EXPECT_TRUE(views_test::same_color(binary->color, pal.fg_faint)) << "\"Binary\" is muted text";
}

TEST_F(PageTest, TheChecksIndicatorStandsInForTheSelectedTabAndTogglesBack) {
  open();
  auto shadows_in = [&](const std::string& id) {
    w->draw();
    const auto b = *w->bounds_of(id);
    const float scale = w->window().scale_factor();
    std::size_t n = 0;
    for (const auto& s : w->scene().shadows()) {
      const float cx = (s.bounds.origin.x + s.bounds.size.width / 2) / scale;
      n += cx > b.origin.x.value && cx < b.origin.x.value + b.size.width.value;
    }
    return n;
  };
  EXPECT_EQ(shadows_in("pr-tab-files"), 2u);
  EXPECT_EQ(shadows_in("pr-checks-indicator"), 0u);
  click("pr-checks-indicator");
  EXPECT_EQ(page().tab, Tab::Checks);
  EXPECT_EQ(shadows_in("pr-checks-indicator"), 2u) << "raised like a selected segment";
  EXPECT_EQ(shadows_in("pr-tab-files"), 0u) << "no segment is selected while the checks show";
  EXPECT_TRUE(views_test::has_fill_in(w->scene(), *w->bounds_of("pr-checks-indicator"), theme::palette().control));
  click("pr-checks-indicator");
  EXPECT_EQ(page().tab, Tab::Files) << "back to the tab shown before";
  click("pr-tab-conversation");
  click("pr-checks-indicator");
  click("pr-checks-indicator");
  EXPECT_EQ(page().tab, Tab::Conversation) << "whichever it was";
}

TEST_F(PageTest, ChoosingACommitNarrowsTheFilesAndAllChangesComesBack) {
  open();
  // Viewed files are left out of the whole request only: a commit's changes list them all, even
  // from a hub that marks them there too.
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/files",
    "query":{"commit":"4c1d9e0a8b7f6e5d4c3b2a19087f6e5d4c3b2a10"},
    "body":{"baseSha":"1a2b3c4d5e6f708192a3b4c5d6e7f80912345678","headSha":"9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345",
      "commit":"4c1d9e0a8b7f6e5d4c3b2a19087f6e5d4c3b2a10","files":[
      {"path":"src/auth/login.ts","status":"modified","binary":false,"additions":3,"deletions":2,"viewed":false,"oldPath":null},
      {"path":"src/auth/redirect.ts","status":"added","binary":false,"additions":6,"deletions":0,"viewed":false,"oldPath":null},
      {"path":"README.md","status":"modified","binary":false,"additions":1,"deletions":1,"viewed":true,"oldPath":null}]}})");
  code_view::change(t.app(), [](code_view::CodeViewPrefs& p) { p.hide_viewed = true; });
  settle();
  EXPECT_FALSE(shown("pr-file-README.md"));
  click("pr-tab-commits");
  EXPECT_TRUE(has_text("pr-commits-summary", "3 commits · 3 authors"));
  EXPECT_TRUE(has_text("pr-commit-" + kFirstCommit, "4c1d9e0"));
  click("pr-commit-sha-" + kFirstCommit);
  EXPECT_EQ(t.platform().read_from_clipboard(), kFirstCommit);
  EXPECT_EQ(page().tab, Tab::Commits) << "copying does not choose the commit";
  EXPECT_EQ(page().copied_sha, kFirstCommit);
  t.advance_clock(1200ms);
  settle();
  EXPECT_FALSE(page().copied_sha);
  EXPECT_FALSE(has_text("pr-commit-" + kFirstCommit, "Now the path asked for is kept."));
  click("pr-commit-body-" + kFirstCommit);
  EXPECT_TRUE(has_text("pr-commit-" + kFirstCommit, "Now the path asked for is kept.")) << "the body opens";
  EXPECT_EQ(page().tab, Tab::Commits) << "and the commit is not chosen";
  click("pr-commit-body-" + kFirstCommit);
  EXPECT_FALSE(has_text("pr-commit-" + kFirstCommit, "Now the path asked for is kept."));

  click("pr-commit-" + kFirstCommit);
  EXPECT_EQ(page().tab, Tab::Files);
  auto lists = requests("GET", kFiles);
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[1].query.find("commit")->as_string(), kFirstCommit);
  EXPECT_TRUE(has_text("pr-commit-banner", "Commit 4c1d9e0"));
  EXPECT_FALSE(shown("pr-header-viewed-src/auth/login.ts")) << "no viewed marks on a commit's changes";
  EXPECT_TRUE(has_text("pr-file-tree", "3 files in this commit"));
  EXPECT_TRUE(shown("pr-header-README.md")) << "a viewed file opens on a commit's changes";
  EXPECT_TRUE(shown("pr-file-README.md")) << "and is listed although viewed files are hidden";
  keys("v");
  EXPECT_TRUE(requests("PUT").empty()) << "no viewed marks to change on a commit's changes";

  click("pr-all-changes");
  EXPECT_FALSE(page().selected_commit);
  EXPECT_FALSE(shown("pr-file-README.md"));
  EXPECT_EQ(requests("GET", kFiles).size(), 2u) << "the whole request's list was kept";
  click("pr-tab-commits");
  click("pr-commit-" + kFirstCommit);
  EXPECT_EQ(requests("GET", kFiles).size(), 2u) << "choosing the same commit again asks nothing";
}

// A commit message's body is read as written: its list items and paragraphs on lines of their
// own, a blank line between paragraphs keeping its height.
TEST_F(PageTest, AnOpenedCommitBodyKeepsItsLines) {
  const std::string sha = "5d2e8f1a9b0c3d4e5f60718293a4b5c6d7e8f901";
  route(R"({"path":"/api/spaces/s-web/pull-requests/42/commits","body":[{"sha":")" + sha +
        R"(","title":"Keep the asked path","body":"Fixes the redirect.\r\n\n- keep next\n- refuse other hosts\n",
        "authoredAt":1797505559163,"additions":1,"deletions":0,"files":1,
        "authors":[{"name":"Demo","email":"demo@example.com","login":"demo","avatarUrl":null}]}]})");
  open();
  click("pr-tab-commits");
  click("pr-commit-body-" + sha);
  EXPECT_NE(text("pr-commit-" + sha).find("Fixestheredirect.\n-keepnext\n-refuseotherhosts"), std::string::npos)
      << text("pr-commit-" + sha);
  ASSERT_TRUE(shown("pr-commit-text-" + sha));
  EXPECT_FLOAT_EQ(w->bounds_of("pr-commit-text-" + sha)->size.height.value, 4 * 20) << "three lines and the blank one";
  EXPECT_EQ(page().tab, Tab::Commits);
}

// A copied sha shows its check for 1.2 s after its own copy: copying another meanwhile moves the
// check there, and the first copy's moment passing leaves the second alone.
TEST_F(PageTest, EachCopiedShaKeepsItsCheckForItsOwnMoment) {
  const std::string second = "7e2b1c3d4e5f60718293a4b5c6d7e8f901234567";
  open();
  click("pr-tab-commits");
  click("pr-commit-sha-" + kFirstCommit);
  t.advance_clock(600ms);
  click("pr-commit-sha-" + second);
  EXPECT_EQ(t.platform().read_from_clipboard(), second);
  EXPECT_TRUE(has_text("pr-commit-sha-" + kFirstCommit, "4c1d9e0")) << "the first loses its check at once";
  EXPECT_FALSE(has_text("pr-commit-sha-" + second, "7e2b1c3"));
  t.advance_clock(700ms);
  settle();
  EXPECT_EQ(page().copied_sha, second) << "the first copy's moment leaves the second's check";
  EXPECT_FALSE(has_text("pr-commit-sha-" + second, "7e2b1c3"));
  t.advance_clock(600ms);
  settle();
  EXPECT_FALSE(page().copied_sha);
  EXPECT_TRUE(has_text("pr-commit-sha-" + second, "7e2b1c3"));
}

TEST_F(PageTest, RefreshesKeepWhatIsShownAndFollowANewHead) {
  open();
  t.advance_clock(60s);
  settle();
  EXPECT_EQ(count("GET", kBase), 2u);
  EXPECT_EQ(count("GET", std::string(kBase) + "/threads"), 2u);
  EXPECT_EQ(count("GET", std::string(kBase) + "/commits"), 1u) << "the same head asks for no commits";

  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42","status":500,"body":{"error":"gone"}})");
  t.advance_clock(60s);
  settle();
  EXPECT_TRUE(page().view.loaded()) << "a failed refresh keeps the record";
  EXPECT_TRUE(shown("pr-title"));

  hub().reset();  // also empties the request log
  route(std::string(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42","body":)") + demo_view_with_head("feedface") + "}");
  t.advance_clock(60s);
  settle();
  EXPECT_EQ(page().seen_head_sha, "feedface");
  EXPECT_EQ(count("GET", std::string(kBase) + "/commits"), 1u) << "a new head reloads the commits";
  EXPECT_EQ(count("GET", kFiles), 1u) << "and asks for that head's files";
}

TEST_F(PageTest, RedrawsReuseTheListDataUntilARefreshBringsANewComment) {
  open();
  const pull_request::DiffListData* first = page().list_holder->data.get();
  act([](auto&, auto& c) { c.notify(); });
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_lines(0, -3));
  settle();
  EXPECT_EQ(page().list_holder->data.get(), first) << "nothing the rows read changed";

  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/threads","body":[{"id":"t1","path":"src/auth/login.ts",
    "side":"new","line":15,"startLine":null,"resolved":false,"outdated":false,"placed":true,"comments":[{"id":"c1",
    "author":{"login":"lin","avatarUrl":null},"body":"What happens when `next` is missing?","createdAt":1764977800000,"url":null},
    {"id":"c9","author":{"login":"demo","avatarUrl":null},"body":"Handled now.","createdAt":1764990000000,"url":null}]}]})");
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_lines(0, 3));
  t.advance_clock(60s);
  settle();
  EXPECT_NE(page().list_holder->data.get(), first);
  EXPECT_EQ(page().list_holder->data->threads.size(), 1u);
  EXPECT_TRUE(shown("pr-comment-c9")) << "the new comment is drawn under its line";
  EXPECT_FALSE(shown("pr-thread-t3")) << "a thread the hub no longer lists is gone";
}

TEST_F(PageTest, TheConversationShowsTheTimelineAndThreadsOffTheDiff) {
  open();
  click("pr-tab-conversation");
  EXPECT_TRUE(has_text("pr-conversation", "Closes"));
  EXPECT_TRUE(has_text("pr-entry-e2", "approved"));
  EXPECT_TRUE(has_text("pr-entry-e3", "requested changes"));
  EXPECT_TRUE(has_text("pr-unplaced-threads", "Threads not on the current diff"));
  EXPECT_TRUE(has_text("pr-unplaced-threads", "Nit: this import is unused now."));
  EXPECT_FALSE(shown("pr-thread-t1")) << "placed threads stay on the diff";
  EXPECT_TRUE(has_text("pr-checks-indicator", "2 3 1"));
  click("crumb-0-Home");
  ASSERT_EQ(requests_out.size(), 1u);
  const auto* open_req = std::get_if<app::page_request::Open>(&requests_out[0]);
  ASSERT_TRUE(open_req);
  EXPECT_TRUE(std::holds_alternative<state::page::Home>(open_req->location));
  click("pr-open-checkout");
  ASSERT_EQ(requests_out.size(), 2u);
  EXPECT_EQ(std::get<app::page_request::Open>(requests_out[1]).location, state::PageLocation(state::page::Space{"s-web-fix"}));
  click("crumb-1-Pull requests");
  ASSERT_EQ(requests_out.size(), 3u);
  EXPECT_EQ(std::get<app::page_request::Open>(requests_out[2]).location,
            state::PageLocation(state::page::List{state::SidebarSection::Pulls}));
  click("pr-open-forge");
  EXPECT_EQ(t.platform().opened_urls, std::vector<std::string>{"https://example.com/demo/web/pull/42"});
  click("crumb-2-#42");
  EXPECT_EQ(requests_out.size(), 3u) << "the page's own crumb leads nowhere";
  // The crumbs to other pages are page links: a middle click opens them in a new tab.
  std::vector<state::SavedPage> tabs;
  page_link::register_window(w->window().id(), [&](state::SavedPage p, gui::Window&, gui::App&) { tabs.push_back(std::move(p)); });
  for (const char* link : {"crumb-0-Home", "crumb-1-Pull requests", "crumb-2-#42", "pr-open-checkout", "pr-open-forge"}) {
    w->draw();
    w->simulate_click(link, gui::MouseButton::Middle);
    settle();
  }
  EXPECT_EQ(tabs, (std::vector<state::SavedPage>{state::saved::Home{}, state::saved::List{"pulls"},
                                                 state::saved::Space{"s-web-fix", std::nullopt, std::nullopt}}));
  EXPECT_EQ(requests_out.size(), 3u) << "and leave this tab where it is";
  page_link::register_window(w->window().id(), nullptr);
}

// A comment's author in a thread reads as on the timeline: the login in the muted text colour,
// a step above the subtle text of secondary labels.
TEST_F(PageTest, CommentAuthorsReadInTheMutedTextColourAsOnTheTimeline) {
  open();
  const auto& pal = theme::palette();
  // "lin" is the only text of thread t1 with an "l", as of entry e3 on the timeline.
  const auto in_thread = views_test::glyph_sprite(*w, "pr-thread-t1", 'l');
  ASSERT_TRUE(in_thread);
  EXPECT_TRUE(views_test::same_color(in_thread->color, pal.fg_muted)) << "a thread comment's author";
  click("pr-tab-conversation");
  const auto on_timeline = views_test::glyph_sprite(*w, "pr-entry-e3", 'l');
  ASSERT_TRUE(on_timeline);
  EXPECT_TRUE(views_test::same_color(on_timeline->color, pal.fg_muted)) << "a timeline entry's author";
}

// People: a commit's authors overlap 14 px apart, each in a 2 px ring; the comments of a thread
// after the first are set off by a 1 px line in the panel line colour.
TEST_F(PageTest, CommitAuthorsOverlapInRingsAndLaterCommentsOfAThreadAreDivided) {
  open();
  const auto& pal = theme::palette();
  auto quads_in = [&](const std::string& id) {
    w->draw();
    const auto area = *w->bounds_of(id);
    std::vector<gui::Quad> out;
    for (const auto& q : w->scene().quads())
      if (q.bounds.origin.x >= area.origin.x.value && q.bounds.origin.y >= area.origin.y.value &&
          q.bounds.origin.x + q.bounds.size.width <= area.origin.x.value + area.size.width.value &&
          q.bounds.origin.y + q.bounds.size.height <= area.origin.y.value + area.size.height.value)
        out.push_back(q);
    return out;
  };
  // The thread under login.ts's line holds two comments: one divider, over the second.
  ASSERT_TRUE(shown("pr-thread-t1"));
  int dividers = 0;
  for (const auto& q : quads_in("pr-thread-t1"))
    if (q.border_widths.top == 1 && q.border_widths.bottom == 0 && q.border_widths.left == 0 &&
        views_test::same_color(q.border_colors.top, pal.panel_line))
      ++dividers;
  EXPECT_EQ(dividers, 1);

  click("pr-tab-commits");
  const std::string two_authors = "pr-commit-7e2b1c3d4e5f60718293a4b5c6d7e8f901234567";
  ASSERT_TRUE(shown(two_authors));
  std::vector<float> rings;
  for (const auto& q : quads_in(two_authors))
    if (q.border_widths.left == 2 && q.bounds.size.width == 20 && q.bounds.size.height == 20) rings.push_back(q.bounds.origin.x);
  ASSERT_EQ(rings.size(), 2u);
  std::sort(rings.begin(), rings.end());
  EXPECT_FLOAT_EQ(rings[1] - rings[0], 14);
}

// What a tab says when the hub has nothing to show there, or fails: the commits' error text or
// "No commits." in the Commits tab, and "No description." for a body of white space alone.
TEST_F(PageTest, TheCommitsAndConversationTabsSayWhatIsMissing) {
  json::Value blank = *json::parse(demo_view_with_head("9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345"));
  *blank.find("body") = json::Value(std::string(" \n\t "));
  struct Case {
    std::string route, tab, element, text;
  };
  const Case cases[] = {
      {R"({"path":"/api/spaces/s-web/pull-requests/42/commits","status":422,"body":{"error":"the forge lost the commits"}})",
       "pr-tab-commits", "pull-request-page", "the forge lost the commits"},
      {R"({"path":"/api/spaces/s-web/pull-requests/42/commits","body":[]})", "pr-tab-commits", "pull-request-page", "No commits."},
      {R"({"path":"/api/spaces/s-web/pull-requests/42","body":)" + json::to_text(blank) + "}", "pr-tab-conversation",
       "pr-no-description", "No description."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    hub().reset();
    route(c.route);
    open();
    click(c.tab);
    EXPECT_TRUE(has_text(c.element, c.text));
    EXPECT_FALSE(shown("pr-commits-skeleton"));
    view.reset();
    settle();
  }
}

// The request's address comes from the hub: "Open on GitHub" gives the browser web addresses only.
TEST_F(PageTest, TheForgeButtonOpensOnlyAWebAddress) {
  json::Value v = *json::parse(demo_view_with_head("9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345"));
  for (const char* url : {"file:///tmp/forge/pull/42", "https://example.com/demo/web/pull/42"}) {
    SCOPED_TRACE(url);
    *v.find("url") = json::Value(std::string(url));
    hub().reset();
    route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42","body":)" + json::to_text(v) + "}");
    t.platform().opened_urls.clear();
    open();
    click("pr-open-forge");
    if (std::string_view(url).starts_with("https://")) EXPECT_EQ(t.platform().opened_urls, std::vector<std::string>{url});
    else EXPECT_TRUE(t.platform().opened_urls.empty());
    view.reset();
    settle();
  }
}

// While the record loads the conversation stands as placeholders of its description and entries,
// in the subtle fill; the loaded conversation takes their place.
TEST_F(PageTest, TheConversationLoadsBehindItsPlaceholders) {
  open("s-web", 42, false);
  t.app().update([&](gui::App& cx) {  // before any answer is taken in
    view->update(cx, [](pull_request::PullRequestPage& p, auto& c) { p.select_tab(Tab::Conversation, c); });
  });
  ASSERT_TRUE(page().view.state == pull_request::Loadable<api::PullRequestView>::State::Loading);
  ASSERT_TRUE(shown("pr-conversation-skeleton"));
  EXPECT_TRUE(views_test::has_fill_in(w->scene(), *w->bounds_of("pr-conversation-skeleton"), theme::palette().control));
  settle();
  EXPECT_FALSE(shown("pr-conversation-skeleton"));
  EXPECT_TRUE(has_text("pr-conversation", "Closes"));
}

// The tree keeps its width beside a wide diff; in a narrow page it gives way so that the diff
// keeps half the room instead of a sliver.
TEST_F(PageTest, InANarrowPageTheTreeGivesWayToTheDiff) {
  open();
  EXPECT_FLOAT_EQ(w->bounds_of("pr-file-tree")->size.width.value, 264);
  const float hints_height = w->bounds_of("pr-key-hints")->size.height.value;
  for (float width : {300.f, 480.f}) {
    t.platform().windows.back()->resize({gui::px(width), gui::px(800)});
    settle();
    const float tree = w->bounds_of("pr-file-tree")->size.width.value;
    const float diff = w->bounds_of("pr-diff")->size.width.value;
    EXPECT_LT(tree, 264) << width;
    EXPECT_GE(diff, width * 0.5f - 1) << width;
    EXPECT_TRUE(shown("pr-file-src/auth/login.ts")) << "the tree is still there, only narrower";
    EXPECT_FLOAT_EQ(w->bounds_of("pr-key-hints")->size.height.value, hints_height) << "the hints are cut, not wrapped";
  }
}

// A branch name longer than its room ends in an ellipsis on one line.
TEST_F(PageTest, ALongBranchNameIsCutOnOneLine) {
  json::Value v = *json::parse(demo_view_with_head("9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345"));
  *v.find("headBranch") = json::Value(std::string("feature/a-branch-name-far-longer-than-the-header-has-room-for-at-all"));
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42","body":)" + json::to_text(v) + "}");
  open();
  const float one_line = w->bounds_of("pr-branches")->size.height.value;
  t.platform().windows.back()->resize({gui::px(480), gui::px(800)});
  settle();
  EXPECT_FLOAT_EQ(w->bounds_of("pr-branches")->size.height.value, one_line);
  EXPECT_TRUE(has_text("pr-branches", "feature/a-branch"));
  EXPECT_TRUE(has_text("pr-branches", "…"));
  EXPECT_FALSE(has_text("pr-branches", "room-for-at-all"));
  EXPECT_LE(w->bounds_of("pr-branches")->right().value, 480.f);
}

// The header's state word and the timeline's verdicts, each in its palette colour.
TEST_F(PageTest, TheStateAndTheReviewVerdictsReadInTheirColours) {
  const auto& pal = theme::palette();
  auto color_of = [&](const std::string& id) {
    w->draw();
    return views_test::text_color_of(w->scene(), *w->bounds_of(id)).value_or(gui::Rgba{});
  };
  struct Case {
    const char* status;
    const char* word;
    gui::Hsla color;
    const char* e1_state;  // the first entry made a review with this state ("" leaves it a comment)
    const char* verdict;
  };
  const Case cases[] = {
      {"open", "Open", pal.done, "", ""},
      {"draft", "Draft", pal.fg_faint, "DISMISSED", "reviewed (dismissed)"},
      {"merged", "Merged", pal.merged, "approved", "reviewed"},
      {"closed", "Closed", pal.closed, "COMMENTED", "reviewed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    json::Value v = *json::parse(demo_view_with_head("9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345"));
    *v.find("status") = json::Value(c.status);
    json::Value& e1 = v.find("timeline")->as_array()[0];
    if (*c.e1_state) {
      *e1.find("kind") = json::Value("review");
      *e1.find("state") = json::Value(c.e1_state);
    }
    hub().reset();
    route(R"({"path":"/api/spaces/s-web/pull-requests/42","body":)" + json::to_text(v) + "}");
    open();
    EXPECT_TRUE(has_text("pr-state", c.word));
    EXPECT_TRUE(views_test::same_color(color_of("pr-state"), c.color));
    click("pr-tab-conversation");
    if (*c.verdict) {
      EXPECT_TRUE(has_text("pr-entry-e1", std::string("lin") + c.verdict));
    } else {
      EXPECT_FALSE(has_text("pr-entry-e1", "reviewed"));
    }
    EXPECT_TRUE(has_text("pr-entry-e3", "requested changes"));
    view.reset();
    settle();
  }
}

// A tab shows its count only when there is one to show; the indicator lists failed, pending,
// passed and skipped checks in that order.
TEST_F(PageTest, TheTabsCountWhatHasLoadedAndTheIndicatorPutsFailuresFirst) {
  open();
  EXPECT_EQ(text("pr-tab-conversation"), "Conversation3");
  EXPECT_EQ(text("pr-tab-files"), "Files7");
  EXPECT_EQ(text("pr-tab-commits"), "Commits3");
  view.reset();
  settle();

  json::Value v = *json::parse(demo_view_with_head("9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345"));
  v.find("timeline")->as_array().clear();
  *v.find("checks") = *json::parse(R"({"passed":3,"failed":4,"pending":2,"skipped":1})");
  hub().reset();
  route(R"({"path":"/api/spaces/s-web/pull-requests/42","body":)" + json::to_text(v) + "}");
  route(R"({"path":"/api/spaces/s-web/pull-requests/42/commits","body":[]})");
  open();
  EXPECT_EQ(text("pr-tab-conversation"), "Conversation");
  EXPECT_EQ(text("pr-tab-commits"), "Commits");
  EXPECT_EQ(text("pr-checks-indicator"), "4231");
}

TEST_F(PageTest, AGitLabRequestIsWordedAsAMergeRequest) {
  std::string gitlab = demo_view_with_head("9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345");
  gitlab.replace(gitlab.find("\"github\""), 8, "\"gitlab\"");
  route(std::string(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42","body":)") + gitlab + "}");
  open();
  EXPECT_TRUE(shown("crumb-1-Merge requests"));
  EXPECT_TRUE(has_text("pr-title", "!42"));
  EXPECT_TRUE(has_text("pr-open-forge", "Open on GitLab"));
  view.reset();
  settle();
  studio = true;
  open();
  EXPECT_TRUE(shown("crumb-1-Updates to review"));
  EXPECT_TRUE(has_text("pr-title", "!42")) << "the prefix still follows the forge";
}

TEST_F(PageTest, AFailedFirstLoadShowsItsTextUntilARefreshSucceeds) {
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42","status":500,"body":{"error":"no such request"}})");
  open();
  EXPECT_TRUE(has_text("", "no such request"));
  EXPECT_FALSE(shown("pr-tabs"));
  hub().reset();
  t.advance_clock(60s);
  settle();
  EXPECT_TRUE(shown("pr-title"));
  EXPECT_EQ(count("GET", std::string(kBase) + "/commits"), 0u) << "the construction's commits were already asked for";
}

// An answer the page cannot read says so in plain words, not in the JSON reader's, in place of the
// request and of a file's diff.
TEST_F(PageTest, AnUnreadableAnswerReadsAsSuchNotAsTheReadersWords) {
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42","body":{},"times":1})");
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/lines","query":{"path":"src/auth/login.ts"},"body":{"rows":7}})");
  open();
  EXPECT_TRUE(has_text("", "Theserver'sanswercouldnotberead.")) << text("");
  EXPECT_FALSE(has_text("", "missingfield"));
  t.advance_clock(60s);
  settle();
  ASSERT_TRUE(shown("pr-title"));
  click("pr-tab-files");
  EXPECT_TRUE(has_text("pr-diff", "Theserver'sanswercouldnotberead.")) << text("pr-diff");
  EXPECT_FALSE(has_text("pr-diff", "expected"));
}

// Review threads that could not be loaded are said to be missing, on the files and on the
// conversation, rather than shown as a request without any; a later answer brings them in.
TEST_F(PageTest, ThreadsThatDidNotLoadAreSaidToBeMissing) {
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/threads","body":[
    {"id":"a","path":"src/auth/login.ts","side":"left","line":15,"resolved":false,"outdated":false,"placed":true,"comments":[]}]})");
  open();
  ASSERT_TRUE(shown("pr-title"));
  click("pr-tab-files");
  EXPECT_TRUE(has_text("pr-threads-error", "Could not load the review threads. The server's answer could not be read."))
      << text("");
  click("pr-tab-conversation");
  EXPECT_TRUE(has_text("pr-threads-error", "Could not load the review threads.")) << text("");
  hub().reset();
  t.advance_clock(60s);
  settle();
  EXPECT_FALSE(shown("pr-threads-error"));
  EXPECT_TRUE(shown("pr-unplaced-threads"));
}

TEST_F(PageTest, EachPictureIsFetchedOnce) {
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/threads","body":[
    {"id":"a","path":"src/auth/login.ts","side":"new","line":15,"resolved":false,"outdated":false,"placed":true,
     "comments":[{"id":"x","author":{"login":"lin","avatarUrl":"http://127.0.0.1:1/lin.png"},"body":"a","createdAt":1},
                 {"id":"y","author":{"login":"lin","avatarUrl":"http://127.0.0.1:1/lin.png"},"body":"b","createdAt":2}]},
    {"id":"b","path":"src/auth/login.ts","side":"new","line":16,"resolved":false,"outdated":false,"placed":true,
     "comments":[{"id":"z","author":{"login":"sam","avatarUrl":"http://127.0.0.1:1/sam.png"},"body":"c","createdAt":3}]}]})");
  open();
  EXPECT_EQ(fetches->load(), 2);
  t.advance_clock(60s);
  settle();
  EXPECT_EQ(fetches->load(), 2) << "a picture that failed is not fetched again";
}

TEST_F(PageTest, TheViewOptionsFoldFilesAndFollowTheWhitespaceOption) {
  open();
  click("pr-view-options");
  ASSERT_TRUE(page().view_options_menu);
  ASSERT_TRUE(shown("menu-row-Collapse all files"));
  click("menu-row-Collapse all files");
  EXPECT_FALSE(page().view_options_menu) << "the menu closes";

  // The pressed button closes its own menu rather than opening it anew.
  click("pr-view-options");
  ASSERT_TRUE(page().view_options_menu);
  // The press and the release come in frames of their own, as from a hand.
  const auto button = w->bounds_of("pr-view-options")->center();
  w->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, button, {}, 1, false});
  settle();
  w->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, button, {}, 1});
  settle();
  EXPECT_FALSE(page().view_options_menu);
  EXPECT_FALSE(shown("menu-row-Collapse all files"));
  click("pr-view-options");
  EXPECT_TRUE(page().view_options_menu) << "and the next click opens it again";
  click("pr-view-options");
  ASSERT_FALSE(page().view_options_menu);

  // A double click leaves the menu its first click opened.
  t.advance_clock(600ms);
  w->simulate_click("pr-view-options", gui::MouseButton::Left, 1);
  settle();
  w->simulate_click("pr-view-options", gui::MouseButton::Left, 2);
  settle();
  EXPECT_TRUE(page().view_options_menu);
  EXPECT_TRUE(shown("menu-row-Collapse all files"));
  click("menu-row-Collapse all files");
  for (const auto& f : *page().loaded_files()) EXPECT_TRUE(page().is_file_collapsed(f)) << f.path;
  EXPECT_FALSE(shown("pr-thread-t1"));
  click("pr-header-src/auth/login.ts");
  EXPECT_FALSE(page().is_file_collapsed(page().loaded_files()->at(0))) << "one header opens its file alone";
  EXPECT_TRUE(page().is_file_collapsed(page().loaded_files()->at(1)));

  // Hiding whitespace changes prepares the loaded diffs again, without asking the hub.
  const auto asked = diff_paths().size();
  code_view::change(t.app(), [](code_view::CodeViewPrefs& p) { p.hide_whitespace_changes = true; });
  settle();
  EXPECT_EQ(page().diff_prepares, page().diffs.size());
  EXPECT_EQ(diff_paths().size(), asked);
}

// A thread reached with n or p is shown even in a file that was folded.
TEST_F(PageTest, MovingToAThreadOpensItsFoldedFile) {
  open();
  click("pr-view-options");
  click("menu-row-Collapse all files");
  ASSERT_FALSE(shown("pr-thread-t1"));
  keys("n");
  ASSERT_EQ(page().current_thread, "t1");
  EXPECT_TRUE(shown("pr-thread-t1"));
  keys("n n");
  ASSERT_EQ(page().current_thread, "t2");
  EXPECT_TRUE(shown("pr-thread-t2")) << "the next file opens too";
}

// A file whose diff is on its way stands as placeholder rows across the whole pane: gutter
// numbers and a code bar, in split layout a half on each side of the divider.
// The tree's loading rows are indented as tree rows of depths 0 1 1 2 2 1 2 0, over and over.
TEST_F(PageTest, TheTreesLoadingRowsFollowTheirDepthPattern) {
  open("s-web", 42, false);
  ASSERT_TRUE(shown("pr-files-skeleton"));
  const auto area = *w->bounds_of("pr-files-skeleton");
  std::vector<std::pair<float, float>> icons;  // top, left of each 14 px block in the tree column
  for (const auto& q : w->scene().quads())
    if (q.bounds.size.width == 14 && q.bounds.size.height == 14 && q.bounds.origin.x < area.origin.x.value + 264 &&
        area.contains({gui::px(q.bounds.origin.x), gui::px(q.bounds.origin.y)}))
      icons.emplace_back(q.bounds.origin.y, q.bounds.origin.x - area.origin.x.value);
  std::sort(icons.begin(), icons.end());
  ASSERT_GE(icons.size(), 9u);
  const float depth_of[8] = {0, 1, 1, 2, 2, 1, 2, 0};
  for (std::size_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(icons[i].second, 12 + 12 * depth_of[i % 8]) << "row " << i;
}

// In a window too short for them the loading rows keep their own heights and the columns cut them
// off at the foot: squeezed rows read as a different kind of content.
TEST_F(PageTest, TheLoadingRowsKeepTheirHeightsInAShortWindow) {
  open("s-web", 42, false);
  t.platform().windows.back()->resize({gui::px(1100), gui::px(480)});
  w->draw();
  ASSERT_TRUE(shown("pr-files-skeleton"));
  const auto area = *w->bounds_of("pr-files-skeleton");
  const float tree_right = area.origin.x.value + 264;
  std::vector<float> icons;  // the tops of the tree rows' 14 px blocks
  std::set<float> lines;     // the tops of the diff rows' 8 px blocks, under the toolbar and file header
  const float rows_top = area.origin.y.value + 40 + 41;
  for (const auto& q : w->scene().quads()) {
    const float x = q.bounds.origin.x, y = q.bounds.origin.y;
    if (!area.contains({gui::px(x), gui::px(y)})) continue;
    if (x < tree_right && q.bounds.size.width == 14 && q.bounds.size.height == 14) icons.push_back(y);
    if (x > tree_right && x < tree_right + 40 && y > rows_top && q.bounds.size.height == 8) lines.insert(y);
  }
  std::sort(icons.begin(), icons.end());
  ASSERT_GE(icons.size(), 6u);
  for (std::size_t i = 1; i < icons.size(); ++i) EXPECT_FLOAT_EQ(icons[i] - icons[i - 1], 28) << "tree row " << i;
  ASSERT_GE(lines.size(), 6u);
  // Rows 4, 11, 18, ... are blank, like empty lines of code: they leave a gap of one row.
  std::vector<float> expected;
  for (std::uint32_t row = 0; expected.size() < lines.size(); ++row)
    if (row % 7 != 4) expected.push_back(static_cast<float>(row) * 20);
  const std::vector<float> tops(lines.begin(), lines.end());
  for (std::size_t i = 0; i < tops.size(); ++i) EXPECT_FLOAT_EQ(tops[i] - tops[0], expected[i]) << "diff row block " << i;
}


TEST_F(PageTest, APendingFilesPlaceholderRowsSpanThePane) {
  open();
  click("pr-view-options");
  click("menu-row-Collapse all files");
  ASSERT_EQ(page().layout, pull_request::DiffLayout::Split);
  // Opening the viewed README makes it wait for its diff; the frames are looked at before the
  // answer is taken in (a click without the wait of `simulate_click`).
  const auto header = *w->bounds_of("pr-header-README.md");
  w->window().dispatch_input(gui::MouseDownEvent{gui::MouseButton::Left, header.center(), {}, 1, false});
  w->window().dispatch_input(gui::MouseUpEvent{gui::MouseButton::Left, header.center(), {}, 1});
  for (auto layout : {pull_request::DiffLayout::Split, pull_request::DiffLayout::Unified}) {
    t.app().update([&](gui::App& cx) {
      view->update(cx, [&](pull_request::PullRequestPage& p, gui::Context<pull_request::PullRequestPage>& c) { p.set_layout(layout, c); });
    });
    w->draw();
    ASSERT_TRUE(std::holds_alternative<pull_request::Pending>(page().sections.back().body));
    const auto pane = *w->bounds_of("pr-diff");
    const float below = header.origin.y.value + header.size.height.value;
    float right = 0, widest = 0;
    for (const auto& q : w->scene().quads()) {
      // The rows' blocks and bars are 8 px high.
      if (q.bounds.size.height != 8 || q.background.is_transparent() || !views_test::same_color(q.background.solid, theme::palette().control))
        continue;
      if (q.bounds.origin.y < below || q.bounds.origin.y > pane.origin.y.value + pane.size.height.value) continue;
      right = std::max(right, q.bounds.origin.x + q.bounds.size.width - pane.origin.x.value);
      widest = std::max(widest, q.bounds.size.width);
    }
    const bool split = layout == pull_request::DiffLayout::Split;
    EXPECT_GT(widest, 40.f) << "a code bar beside the gutter" << (split ? " (split)" : " (unified)");
    if (split) {
      EXPECT_GT(right, pane.size.width.value / 2) << "the right half stands right of the middle";
    }
  }
  settle();
  EXPECT_FALSE(std::holds_alternative<pull_request::Pending>(page().sections.back().body)) << "the answer is taken in";
}

TEST_F(PageTest, TheHeaderOfTheFileAtTheTopStaysPinned) {
  open();
  EXPECT_FALSE(shown("pr-sticky-docs/auth.md")) << "at a file's first row its own header shows";
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-300)));
  settle();
  const auto top = page().diff_list.scroll_top().item_ix;
  std::string path;
  for (std::size_t i = 0; i < page().sections.size(); ++i)
    if (page().section_starts[i] <= top) path = page().sections[i].path;
  EXPECT_TRUE(shown("pr-sticky-" + path)) << path;
  EXPECT_EQ(page().selected_file, path) << "the tree follows the file being read";
}

// The next file's header pushes the pinned header up over its last 41 px instead of sliding under it.
TEST_F(PageTest, TheNextHeaderPushesThePinnedOneUp) {
  open();
  const auto pane = *w->bounds_of("pr-diff");
  ASSERT_TRUE(shown("pr-header-public/login-hero.png"));
  const float next = w->bounds_of("pr-header-public/login-hero.png")->origin.y.value - pane.origin.y.value;
  ASSERT_GT(next, 41.f);
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-(next - 20))));
  settle();
  ASSERT_TRUE(shown("pr-sticky-docs/auth.md"));
  EXPECT_NEAR(w->bounds_of("pr-header-public/login-hero.png")->origin.y.value - pane.origin.y.value, 20, 0.5f);
  EXPECT_NEAR(w->bounds_of("pr-sticky-docs/auth.md")->origin.y.value - pane.origin.y.value, 20 - 41, 0.5f)
      << "the pinned header ends where the next one begins";
}

// The count above the diffs names one file in the singular.
TEST_F(PageTest, TheViewedCountOfASingleFileSaysFile) {
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/files","body":{"baseSha":"1a2b3c4d5e6f708192a3b4c5d6e7f80912345678",
    "headSha":"9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345","commit":null,"files":[
    {"path":"only.ts","status":"modified","binary":false,"additions":2,"deletions":1,"viewed":false,"oldPath":null}]}})");
  open();
  EXPECT_EQ(text("pr-viewed-count"), no_spaces("0 / 1 file viewed"));
  click("pr-header-viewed-only.ts");
  EXPECT_EQ(text("pr-viewed-count"), no_spaces("1 / 1 file viewed"));
}

// A folded file's caret points right (a quarter turn); an open one's points down.
TEST_F(PageTest, AFoldedFilesCaretPointsRight) {
  open();
  auto turns = [&](const std::string& header) -> int {
    w->draw();
    const auto area = *w->bounds_of(header);
    const float scale = w->window().scale_factor();
    for (const auto& s : views_test::svgs(w->scene(), "icons/caret.svg")) {
      const gui::Point<gui::Pixels> c{gui::px((s.bounds.origin.x + s.bounds.size.width / 2) / scale),
                                      gui::px((s.bounds.origin.y + s.bounds.size.height / 2) / scale)};
      if (area.contains(c)) return std::get<gui::SvgKey>(s.source).quarter_turns;
    }
    ADD_FAILURE() << "no caret in " << header;
    return -1;
  };
  EXPECT_EQ(turns("pr-header-public/login-hero.png"), 1) << "a binary file starts folded";
  EXPECT_EQ(turns("pr-header-docs/auth.md"), 0);
  click("pr-header-docs/auth.md");
  EXPECT_EQ(turns("pr-header-docs/auth.md"), 1);
}

// "No changed files." stands in a box with 2.5 rem of room above it.
TEST_F(PageTest, AnEmptyListSaysSoBelowTheToolbar) {
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/files","body":{"baseSha":"1a2b3c4d5e6f708192a3b4c5d6e7f80912345678",
    "headSha":"9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345","commit":null,"files":[]}})");
  open();
  ASSERT_TRUE(has_text("pr-files", "No changed files."));
  const float toolbar_bottom = w->bounds_of("pr-diff-toolbar")->origin.y.value + w->bounds_of("pr-diff-toolbar")->size.height.value;
  const auto g = views_test::glyph_sprite(*w, "pr-files", 'g');  // of "changed"
  ASSERT_TRUE(g);
  const float top = g->bounds.origin.y / w->window().scale_factor() - toolbar_bottom;
  EXPECT_GE(top, 40.f);
  EXPECT_LE(top, 40.f + 13.f);
}

// A file chosen in the tree comes to the top of the diffs and keeps the highlight, even where the
// list cannot bring it up, until the reader scrolls by any means; a folder row folds its files.
TEST_F(PageTest, AFileChosenInTheTreeComesToTheTopUntilTheReaderScrolls) {
  open();
  const auto& pal = theme::palette();
  auto start_of = [&](const std::string& path) {
    for (std::size_t i = 0; i < page().sections.size(); ++i)
      if (page().sections[i].path == path) return page().section_starts[i];
    return SIZE_MAX;
  };
  auto highlighted = [&](const std::string& path) {
    w->draw();
    return views_test::has_fill_in(w->scene(), *w->bounds_of("pr-file-" + path), pal.hover);
  };
  click("pr-file-src/auth/login.ts");
  EXPECT_EQ(page().diff_list.scroll_top().item_ix, start_of("src/auth/login.ts"));
  EXPECT_EQ(page().selected_file, "src/auth/login.ts");
  EXPECT_TRUE(highlighted("src/auth/login.ts"));
  EXPECT_FALSE(highlighted("docs/auth.md"));

  // The last file: the list stops short of it, the tree holds it.
  auto pinned = [&] {
    for (const auto& s : page().sections)
      if (shown("pr-sticky-" + s.path)) return "pr-sticky-" + s.path;
    return std::string();
  };
  click("pr-file-README.md");
  EXPECT_EQ(page().selected_file, "README.md");
  {
    const auto top = page().diff_list.scroll_top();
    std::string at_top;
    for (std::size_t i = 0; i < page().sections.size(); ++i)
      if (page().section_starts[i] <= top.item_ix) at_top = page().sections[i].path;
    ASSERT_NE(at_top, "README.md");
    EXPECT_EQ(pinned(), "pr-sticky-" + at_top) << "the file at the top where the list stopped shows its header";
  }
  ASSERT_FALSE(pinned().empty());
  w->simulate_scroll(pinned(), gui::ScrollDelta::of_pixels(gui::px(0), gui::px(40)));
  settle();
  EXPECT_NE(page().selected_file, "README.md") << "a wheel over the pinned header is a scroll too";

  click("pr-file-README.md");
  const auto bar = *w->bounds_of("pr-diff-scrollbar");
  w->simulate_click_at({bar.origin.x + bar.size.width / 2, bar.origin.y + gui::px(2)});
  settle();
  EXPECT_EQ(page().diff_list.scroll_top().item_ix, 0u);
  EXPECT_EQ(page().selected_file, "docs/auth.md") << "and so is the scrollbar";
  EXPECT_TRUE(highlighted("docs/auth.md"));

  click("pr-folder-src/auth");
  EXPECT_FALSE(shown("pr-file-src/auth/login.ts"));
  EXPECT_TRUE(shown("pr-file-src/legacy/session.ts"));
  click("pr-folder-src/auth");
  EXPECT_TRUE(shown("pr-file-src/auth/login.ts"));
}

// Eight small files enter the window at once: six diffs are asked for, the other two once answers
// are in. A diff the hub refuses shows its text in its section and is not asked for again.
TEST_F(PageTest, AtMostSixDiffsAreInFlightAndARefusedOneSaysWhy) {
  std::string files;
  for (int i = 1; i <= 8; ++i)
    files += std::string(i > 1 ? "," : "") + R"({"path":"f)" + std::to_string(i) +
             R"(.ts","status":"added","binary":false,"additions":1,"deletions":0,"viewed":false,"oldPath":null})";
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/files","body":{"baseSha":"1a2b3c4d5e6f708192a3b4c5d6e7f80912345678",
    "headSha":"9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345","commit":null,"files":[)" + files + "]}}");
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/lines","body":{"path":"f","foreground":"#abb2bf",
    "hunks":[{"oldStart":0,"oldLines":0,"newStart":1,"newLines":1,"section":"","lines":[
      {"kind":"addition","oldLine":null,"newLine":1,"noNewline":false,"tokens":[{"text":"x();","color":"#abb2bf"}]}]}]}})");
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/lines","query":{"path":"f3.ts"},"status":500,
    "body":{"error":"the forge timed out"}})");
  open("s-web", 42, false);
  t.dispatcher().run_until_parked();  // the loads are in; no frame drawn since the first
  w->draw();  // the first frame with the file list asks for the diffs near the top
  EXPECT_EQ(page().diffs_requested.size(), 6u);
  settle();
  EXPECT_EQ(diff_paths().size(), 8u) << "the rest follow the answers";
  EXPECT_TRUE(page().diffs_requested.empty());
  EXPECT_TRUE(has_text("pr-diff", "the forge timed out"));
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(-200)));
  settle();
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(0), gui::px(200)));
  settle();
  EXPECT_EQ(diff_paths().size(), 8u) << "the refused diff is not asked for again";
  EXPECT_TRUE(has_text("pr-diff", "the forge timed out"));
}

// A file of more than 1500 changed lines waits folded with a note and costs no request until its
// header is clicked; one of exactly 1500 opens at once.
TEST_F(PageTest, ALargeDiffWaitsFoldedUntilItsHeaderIsClicked) {
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/files","body":{"baseSha":"1a2b3c4d5e6f708192a3b4c5d6e7f80912345678",
    "headSha":"9f3c2a1b7d4e5f60718293a4b5c6d7e8f9012345","commit":null,"files":[
    {"path":"big.ts","status":"modified","binary":false,"additions":1000,"deletions":501,"viewed":false,"oldPath":null},
    {"path":"edge.ts","status":"modified","binary":false,"additions":1000,"deletions":500,"viewed":false,"oldPath":null}]}})");
  open();
  EXPECT_EQ(diff_paths(), std::vector<std::string>{"edge.ts"});
  EXPECT_TRUE(has_text("pr-header-big.ts", "Large diff — click to load"));
  EXPECT_FALSE(has_text("pr-header-edge.ts", "Large diff"));
  click("pr-header-big.ts");
  EXPECT_FALSE(has_text("pr-header-big.ts", "Large diff"));
  auto asked = diff_paths();
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"big.ts", "edge.ts"})) << "opened, it is asked for";
}

TEST_F(PageTest, LinesScrollSidewaysTogetherWithinTheirRange) {
  open();
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(-50), gui::px(0)));
  settle();
  EXPECT_FLOAT_EQ(*page().diff_scroll_x, 50.f);
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(-5000), gui::px(0)));
  settle();
  const float most = *page().diff_scroll_x;
  EXPECT_GT(most, 50.f);
  EXPECT_LT(most, 5000.f) << "never past the longest line";
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(9000), gui::px(0)));
  settle();
  EXPECT_EQ(*page().diff_scroll_x, 0.f);
  code_view::change(t.app(), [](code_view::CodeViewPrefs& p) { p.wrap = true; });
  settle();
  w->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(-50), gui::px(0)));
  settle();
  EXPECT_EQ(*page().diff_scroll_x, 0.f) << "wrapped lines do not scroll sideways";
}

// What the diff pane painted: glyphs and boxes with their places and colours, in paint order.
std::vector<std::string> diff_picture(gui::TestWindow& win) {
  win.draw();
  const auto area = win.bounds_of("pr-diff");
  if (!area) return {};
  const float scale = win.window().scale_factor();
  auto inside = [&](const gui::DeviceBounds& b) {
    return area->contains({gui::px(b.origin.x / scale + 0.5f), gui::px(b.origin.y / scale + 0.5f)});
  };
  auto colour = [](const gui::Rgba& c) {
    return std::to_string(std::lround(c.r * 255)) + "," + std::to_string(std::lround(c.g * 255)) + "," +
           std::to_string(std::lround(c.b * 255)) + "," + std::to_string(std::lround(c.a * 255));
  };
  auto place = [](const gui::DeviceBounds& b) {
    return std::to_string(b.origin.x) + "," + std::to_string(b.origin.y) + " " + std::to_string(b.size.width) + "x" +
           std::to_string(b.size.height);
  };
  std::vector<std::string> out;
  for (const auto& s : win.scene().monochrome_sprites()) {
    const auto* g = std::get_if<gui::RenderGlyphParams>(&s.source);
    if (!g || !inside(s.bounds)) continue;
    out.push_back("glyph " + std::to_string(g->glyph) + " " + place(s.bounds) + " " + colour(s.color) + " clip " + place(s.content_mask.bounds));
  }
  for (const auto& q : win.scene().quads())
    if (inside(q.bounds)) out.push_back("box " + place(q.bounds) + " " + colour(q.background.solid));
  return out;
}

// The same request opened afresh in its own window: drawn with nothing kept from earlier frames.
std::vector<std::string> fresh_picture(gui::TestApp& t, std::shared_ptr<const api::ApiClient> client, float scroll_x,
                                       std::optional<gui::TestWindow>& win) {
  pull_request::PageHooks hooks;
  hooks.fetch_picture = [](const std::string&) { return pull_request::Picture(); };
  auto page = pull_request::PullRequestPage::make(t.app(), std::move(client), "s-web", 42, std::move(hooks));
  auto host = t.app().new_entity<Host>([&](auto&) { return Host{gui::AnyView(page)}; });
  auto root = kit::Root::make(t.app(), gui::AnyView(host));
  win.emplace(t.open_window([root](gui::Window&, gui::App&) { return gui::AnyView(root); }));
  for (int i = 0; i < 6; ++i) t.run_until_parked(), win->draw();
  if (scroll_x > 0) {
    win->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(-scroll_x), gui::px(0)));
    for (int i = 0; i < 3; ++i) t.run_until_parked(), win->draw();
  }
  return diff_picture(*win);
}

TEST_F(PageTest, KeptLinesAreDrawnAsAFreshPageDrawsThemAfterEveryChange) {
  open();
  struct Step {
    const char* what;
    std::function<void()> apply;
  };
  auto options = [this](std::function<void(code_view::CodeViewPrefs&)> f) {
    return [this, f] {
      code_view::change(t.app(), f);
      settle();
    };
  };
  const std::vector<Step> steps = {
      {"as opened", [] {}},
      {"larger text", options([](code_view::CodeViewPrefs& p) { p.font_step += 2; })},
      {"whitespace changes hidden", options([](code_view::CodeViewPrefs& p) { p.hide_whitespace_changes = true; })},
      {"unified", [this] { click("pr-layout-unified"); }},
      {"split again", [this] { click("pr-layout-split"); }},
      {"scrolled sideways", [this] {
         w->simulate_scroll("pr-diff", gui::ScrollDelta::of_pixels(gui::px(-40), gui::px(0)));
         settle();
       }},
      {"smaller text", options([](code_view::CodeViewPrefs& p) { p.font_step -= 3; })},
  };
  bool some_text = false;
  for (const Step& step : steps) {
    step.apply();
    const auto kept = diff_picture(*w);
    std::optional<gui::TestWindow> other;
    const auto fresh = fresh_picture(t, client(), *page().diff_scroll_x, other);
    some_text = some_text || std::any_of(kept.begin(), kept.end(), [](const std::string& s) { return s.rfind("glyph", 0) == 0; });
    EXPECT_EQ(kept, fresh) << step.what;
    other.reset();
    settle();
  }
  EXPECT_TRUE(some_text);
}

TEST_F(PageTest, TheWhitespaceOptionPreparesTheDiffsInTheBackgroundAndTheNewestChoiceWins) {
  // The first file's first change only moves spaces: hidden, it is one unchanged line.
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/lines","query":{"path":"src/auth/login.ts"},
            "body":{"path":"src/auth/login.ts","foreground":"#abb2bf","hunks":[{"oldStart":1,"oldLines":2,"newStart":1,
            "newLines":2,"section":"","lines":[
              {"kind":"deletion","oldLine":1,"newLine":null,"noNewline":false,"tokens":[{"text":"let a=1;","color":"#c678dd"}]},
              {"kind":"addition","oldLine":null,"newLine":1,"noNewline":false,"tokens":[{"text":"let a = 1;","color":"#c678dd"}]},
              {"kind":"context","oldLine":2,"newLine":2,"noNewline":false,"tokens":[{"text":"done();","color":"#abb2bf"}]}]}]}})");
  open();
  const auto shown_first = diff_picture(*w);
  auto hide = [&](bool on) { code_view::change(t.app(), [on](code_view::CodeViewPrefs& p) { p.hide_whitespace_changes = on; }); };
  auto all_hide = [&](bool on) {
    return std::all_of(page().diffs.begin(), page().diffs.end(),
                       [on](const auto& e) { return !e.second.diff || e.second.diff->hide_whitespace == on; });
  };
  ASSERT_FALSE(page().diffs.empty());

  hide(true);
  EXPECT_TRUE(all_hide(false)) << "nothing is prepared on the main thread";
  EXPECT_EQ(diff_picture(*w), shown_first) << "the diffs shown stay until the new ones are in";
  settle();
  EXPECT_TRUE(all_hide(true));
  EXPECT_EQ(page().diff_prepares, page().diffs.size());
  const auto shown_hidden = diff_picture(*w);
  EXPECT_NE(shown_hidden, shown_first) << "the change of spaces is folded";
  {
    std::optional<gui::TestWindow> other;
    EXPECT_EQ(shown_hidden, fresh_picture(t, client(), 0, other)) << "the rows follow the diff swapped in";
    other.reset();
    settle();
  }

  // Changed and changed back before the first answer: that answer is dropped.
  const auto prepares = page().diff_prepares;
  hide(false);
  hide(true);
  settle();
  EXPECT_TRUE(all_hide(true));
  EXPECT_EQ(page().diff_prepares, prepares);
  EXPECT_EQ(diff_picture(*w), shown_hidden);

  hide(false);
  settle();
  EXPECT_TRUE(all_hide(false));
  EXPECT_EQ(diff_picture(*w), shown_first);
}

// A line's numbers stand on its own sides: split, the old number beside the old text and the new
// beside the new (an added line without a removed one has only its new number, on the right);
// unified, both numbers before the one text.
// Line numbers, a viewed file's name in the tree and the tree's empty text are muted text.
TEST_F(PageTest, LineNumbersAndQuietTreeTextsAreMuted) {
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/threads","body":[]})");
  open();
  const auto& pal = theme::palette();
  click("pr-layout-unified");
  for (bool wrap : {false, true}) {
    code_view::change(t.app(), [wrap](code_view::CodeViewPrefs& p) { p.wrap = wrap; });
    settle();
      // The gutters of login.ts, under its header and its first hunk's 28 px header.
    ASSERT_TRUE(shown("pr-header-src/auth/login.ts"));
    const auto section = *w->bounds_of("pr-header-src/auth/login.ts");
    gui::Bounds<gui::Pixels> gutters = section;
    gutters.size.width = gui::px(40);
    gutters.origin.y = section.origin.y + section.size.height + gui::px(29);
    gutters.size.height = gui::px(400);
    const std::string numbers = views_test::text_in(w->scene(), gutters);
    ASSERT_FALSE(numbers.empty()) << (wrap ? "wrapped" : "one line");
    EXPECT_TRUE(views_test::same_color(views_test::text_color_of(w->scene(), gutters).value_or(gui::Rgba{}), pal.fg_faint))
        << numbers << (wrap ? " (wrapped)" : " (one line)");
  }
  EXPECT_TRUE(views_test::same_color(views_test::text_color_of(w->scene(), *w->bounds_of("pr-file-README.md")).value_or(gui::Rgba{}),
                                     pal.fg_faint))
      << "a viewed file";
  EXPECT_FALSE(views_test::same_color(views_test::text_color_of(w->scene(), *w->bounds_of("pr-file-src/auth/login.ts")).value_or(gui::Rgba{}),
                                      pal.fg_faint))
      << "a file not viewed";
  click("pr-filter-Commented");
  ASSERT_TRUE(shown("pr-no-files-match"));
  EXPECT_TRUE(views_test::same_color(views_test::text_color_of(w->scene(), *w->bounds_of("pr-no-files-match")).value_or(gui::Rgba{}),
                                     pal.fg_faint));
}

TEST_F(PageTest, LinesShowTheirNumbersOnTheirSidesInEachLayout) {
  open();
  const std::string split = text("pr-diff");
  EXPECT_NE(split.find("\n14window.location.href=\"/\";14consttarget"), std::string::npos) << split;
  EXPECT_NE(split.find("\n15window.location.href=target;"), std::string::npos) << split;
  click("pr-layout-unified");
  const std::string unified = text("pr-diff");
  EXPECT_NE(unified.find("\n1212exportasyncfunction"), std::string::npos) << unified;
  EXPECT_NE(unified.find("\n15window.location.href=target;"), std::string::npos) << unified;
}

TEST_F(PageTest, ALastLineWithoutNewlineSaysSoAfterItsTextInEveryLayout) {
  route(R"({"method":"GET","path":"/api/spaces/s-web/pull-requests/42/lines","query":{"path":"src/auth/login.ts"},
            "body":{"path":"src/auth/login.ts","foreground":"#abb2bf","hunks":[{"oldStart":1,"oldLines":1,"newStart":1,
            "newLines":1,"section":"","lines":[
              {"kind":"deletion","oldLine":1,"newLine":null,"noNewline":false,"tokens":[{"text":"oldEnd();","color":"#c678dd"}]},
              {"kind":"addition","oldLine":null,"newLine":1,"noNewline":true,"tokens":[{"text":"newEnd();","color":"#c678dd"}]}]}]}})");
  open();
  for (const char* layout : {"pr-layout-unified", "pr-layout-split"}) {
    click(layout);
    const std::string shown = text("pr-diff");
    EXPECT_NE(shown.find("newEnd();nonewline"), std::string::npos) << layout << "\n" << shown;
    EXPECT_EQ(shown.find("oldEnd();nonewline"), std::string::npos) << layout;
  }
  code_view::change(t.app(), [](code_view::CodeViewPrefs& p) { p.wrap = true; });
  settle();
  EXPECT_NE(text("pr-diff").find("newEnd();nonewline"), std::string::npos) << "wrapped";
}

TEST(Pictures, OnlyAWebAddressWithAnImageOfTheForgesTypesGivesAPicture) {
  ASSERT_TRUE(hub().started());
  hub().reset();
  const std::string png = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAYAAABytg0kAAAAEUlEQVR4nGP4z8DwH4QZYAwAR8oH+WdZbrcAAAAASUVORK5CYII=";
  hub().add_route(R"({"path":"/avatars/ok.png","base64":")" + png + R"(","contentType":"image/png; q=1"})");
  hub().add_route(R"({"path":"/avatars/logo.svg","text":"<svg/>","contentType":"image/svg+xml"})");
  hub().add_route(R"({"path":"/avatars/gone.png","status":404,"base64":")" + png + R"(","contentType":"image/png"})");
  hub().add_route(R"({"path":"/avatars/huge.png","text":")" + std::string(1'048'577, 'x') + R"(","contentType":"image/png"})");
  auto picture = pull_request::download_picture(hub().url() + "/avatars/ok.png");
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->size.width, 2);
  for (const char* bad : {"/avatars/logo.svg", "/avatars/gone.png", "/avatars/huge.png"})
    EXPECT_FALSE(pull_request::download_picture(hub().url() + bad)) << bad;
  EXPECT_FALSE(pull_request::download_picture("file:///etc/hostname"));
}

}  // namespace
}  // namespace pr_test
