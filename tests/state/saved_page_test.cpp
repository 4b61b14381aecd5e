/*
 * Checks the JSON form of SavedPage and its conversion to and from PageLocation. The JSON cases
 * mostly go through read(), which turns a failed parse or a refused record into nullopt, so one
 * comparison covers both success and value. Conversion may come back empty both ways: from_page
 * for a location that is not kept, and to_location for a saved page that does not give a location
 * by itself.
 */
#include "state/saved_page.h"

#include <gtest/gtest.h>

#include "json/json.h"

namespace {

using state::PageLocation;
using state::SavedPage;
namespace page = state::page;
namespace saved = state::saved;

std::optional<SavedPage> read(std::string_view text) {
  auto r = json::from_text<SavedPage>(text);
  if (!r) return std::nullopt;
  return *r;
}

TEST(SavedPageJson, SpaceWritesTabAsNullAndLeavesOutAbsentPane) {
  // An absent tab and an absent pane both read as nullopt but are written differently. Comparing
  // whole texts also fixes the order of the members.
  auto page = read(R"({"kind": "space", "space": "s1"})");
  ASSERT_TRUE(page);
  EXPECT_EQ(*page, SavedPage(saved::Space{"s1", std::nullopt, std::nullopt}));
  EXPECT_EQ(json::to_text(*page), R"({"kind":"space","space":"s1","tab":null})");

  auto with_pane = read(R"({"kind": "space", "space": "s1", "pane": "p1"})");
  ASSERT_TRUE(with_pane);
  EXPECT_EQ(*with_pane, SavedPage(saved::Space{"s1", std::nullopt, "p1"}));
  EXPECT_EQ(json::to_text(*with_pane), R"({"kind":"space","space":"s1","tab":null,"pane":"p1"})");
}

TEST(SavedPageJson, AFreeTerminalIsTaggedTerminal) {
  EXPECT_EQ(read(R"({"kind": "terminal", "id": "ft-scratch"})"), SavedPage(saved::FreeTerminal{"ft-scratch"}));
  EXPECT_EQ(json::to_text(SavedPage(saved::FreeTerminal{"ft-scratch"})), R"({"kind":"terminal","id":"ft-scratch"})");
  EXPECT_FALSE(read(R"({"kind": "terminal"})"));
  // The tag is a text of its own, not the type's name in lower case.
  EXPECT_FALSE(read(R"({"kind": "freeterminal", "id": "ft-scratch"})"));
}

TEST(SavedPageJson, KindMayStandAnywhereAndExtraMembersAreIgnored) {
  // The members can come before the kind that says how to read them, so the reader cannot rely on
  // the kind being first.
  EXPECT_EQ(read(R"({"space": "s1", "kind": "overview"})"), SavedPage(saved::Overview{"s1"}));
  EXPECT_EQ(read(R"({"kind": "home", "x": 1})"), SavedPage(saved::Home{}));
  EXPECT_EQ(read(R"({"number": 7, "space": "s", "kind": "pullrequest"})"), SavedPage(saved::PullRequest{"s", 7}));
}

TEST(SavedPageJson, UnreadableObjects) {
  // Tags are matched exactly, required members must be there with the right type, and a repeated
  // key refuses the object even when both values agree. A space's tab may be null or left out, but
  // not a number.
  for (const char* text : {
           R"({"kind": "Home"})",
           R"({"kind": "pull_request", "space": "s", "number": 1})",
           R"({"space": "s1"})",
           R"({"kind": "doc"})",
           R"({"kind": "doc", "path": 3})",
           R"({"kind": "home", "kind": "home"})",
           R"({"kind": "issue", "id": "a", "id": "b"})",
           R"({"kind": "pullrequest", "space": "s", "number": 4294967296})",
           R"({"kind": "pullrequest", "space": "s", "number": -1})",
           R"({"kind": "pullrequest", "space": "s", "number": 1.5})",
           R"({"kind": "space", "space": "s", "tab": 1})",
       }) {
    EXPECT_FALSE(read(text)) << text;
  }
  // The largest number 32 unsigned bits hold; the refused 4294967296 above is one more.
  EXPECT_EQ(read(R"({"kind": "pullrequest", "space": "s", "number": 4294967295})"),
            SavedPage(saved::PullRequest{"s", 4294967295u}));
}

TEST(SavedPageJson, EveryVariantRoundTrips) {
  // Space stands here with and without a pane, since the two are written differently. The list is
  // kept by hand, so a new variant is covered once it is added.
  const std::vector<SavedPage> pages = {
      saved::Home{}, saved::Graph{}, saved::Doc{"notes/a.md"}, saved::Document{"d1"},
      saved::Space{"s1", "t1", "p1"}, saved::Space{"s1", "t1", std::nullopt}, saved::Canvas{},
      saved::List{"agents"}, saved::Folder{"f1"}, saved::Settings{"w1"}, saved::AppSettings{"appearance/themes"},
      saved::Issues{"active"}, saved::Issue{"i1"}, saved::PullRequest{"s1", 42}, saved::Overview{"s1"},
      saved::Pipeline{}, saved::FreeTerminal{"ft-scratch"},
  };
  for (const auto& page : pages) {
    std::string text = json::to_pretty(page);
    EXPECT_EQ(read(text), page) << text;
    // With a start position of 0, rfind matches only at the very beginning, so this holds only if
    // kind is written first.
    EXPECT_EQ(text.rfind("{\n  \"kind\": ", 0), 0u) << text;
  }
}

TEST(SavedPageLocations, FromPageThenToLocationGivesTheSameLocation) {
  // Space is left out because it does not come back: its saved form gives no location, as checked
  // below the loop.
  const std::vector<PageLocation> same = {
      page::Home{}, page::Graph{}, page::Doc{"a.md"}, page::Settings{"w"},
      page::AppSettings{state::AppSettingsSection::Themes}, page::Document{"d"}, page::Canvas{},
      page::List{state::SidebarSection::Processes}, page::Folder{"f"}, page::Issues{"v"}, page::Issue{"i"},
      page::Pipeline{}, page::PullRequest{"s", 9}, page::Overview{"s"}, page::FreeTerminal{"ft-scratch"},
  };
  for (const auto& location : same) {
    auto saved = SavedPage::from_page(location);
    ASSERT_TRUE(saved) << location.index();
    EXPECT_EQ(saved->to_location(), location) << location.index();
  }
  EXPECT_EQ(SavedPage::from_page(page::Space{"s1"}), SavedPage(saved::Space{"s1", std::nullopt, std::nullopt}));
  // Even with a tab recorded, the saved space alone is not enough for a location.
  EXPECT_EQ(SavedPage(saved::Space{"s1", "t", std::nullopt}).to_location(), std::nullopt);
  for (const PageLocation& unsaved : {PageLocation(page::Conversation{""}),
                                      PageLocation(page::Dashboard{"d"})})
    EXPECT_EQ(SavedPage::from_page(unsaved), std::nullopt);
}

TEST(SavedPageLocations, SectionTextsAreParsedExactlyOrFallBack) {
  // An unknown list section gives no location at all, while an unknown settings section below
  // still opens General. Case counts, so "Agents" is unknown.
  EXPECT_EQ(SavedPage(saved::List{"inbox"}).to_location(), std::nullopt);
  EXPECT_EQ(SavedPage(saved::List{"Agents"}).to_location(), std::nullopt);
  // The saved text need not resemble the enumerator: "keyboard" stands for Shortcuts.
  EXPECT_EQ(SavedPage(saved::AppSettings{"keyboard"}).to_location(),
            PageLocation(page::AppSettings{state::AppSettingsSection::Shortcuts}));
  EXPECT_EQ(SavedPage(saved::AppSettings{"bogus"}).to_location(),
            PageLocation(page::AppSettings{state::AppSettingsSection::General}));
  EXPECT_EQ(SavedPage::from_page(page::AppSettings{state::AppSettingsSection::Themes}),
            SavedPage(saved::AppSettings{"appearance/themes"}));
}

TEST(PageLocationEquality, TextsCompareByteForByte) {
  EXPECT_NE(PageLocation(page::Issue{"abc"}), PageLocation(page::Issue{"ABC"}));
  // The same text in two kinds of page is still two different pages.
  EXPECT_NE(PageLocation(page::Doc{"x"}), PageLocation(page::Document{"x"}));
  EXPECT_NE(SavedPage(saved::Doc{"x"}), SavedPage(saved::Document{"x"}));
  // An empty tab id is a value and differs from having no tab.
  EXPECT_NE(SavedPage(saved::Space{"s", std::nullopt, std::nullopt}), SavedPage(saved::Space{"s", "", std::nullopt}));
}

}  // namespace
