// The page's readings of what the host sends.
#include <gtest/gtest.h>

#include <algorithm>

#include "views/settings/app_settings_texts.h"

namespace {

using namespace app_settings;

// With a maximum of 8, outer spaces, a plus sign and leading zeros are accepted, and both ends of
// the range count as inside. Decimals, inner spaces and signs without digits give no value. The
// last case does not fit in 32 bits and must be refused, not wrapped into some smaller number.
TEST(AppSettingsTexts, TheAgentLimitIsAWholeNumberInRange) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  for (const Case& c : {Case{"+4", 4}, Case{"04", 4}, Case{" 4 ", 4}, Case{"8", 8}, Case{"", std::nullopt},
                        Case{"+", std::nullopt}, Case{"4.0", std::nullopt}, Case{"4 2", std::nullopt},
                        Case{"-1", std::nullopt}, Case{"0", std::nullopt}, Case{"9", std::nullopt},
                        Case{"99999999999", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_limit(c.text, 8), c.value);
  }
  // Without a known maximum the limit falls back to 64, the same bound the error text below names.
  EXPECT_EQ(limit_max(std::nullopt), 64u);
  EXPECT_EQ(limit_range_error(64), "A whole number from 1 to 64.");
}

// A label has an optional leading number and a main text. Number shows only the position, Agent
// only the title, and Both fills the two parts.
TEST(AppSettingsTexts, SampleTabsFollowTheNaming) {
  using N = api::TabNaming;
  const std::optional<std::string> title = "Fix login redirect";
  EXPECT_EQ(tab_chip_label(N::Number, 1, title), (TabChipLabel{std::nullopt, "1"}));
  EXPECT_EQ(tab_chip_label(N::Agent, 1, title), (TabChipLabel{std::nullopt, "Fix login redirect"}));
  EXPECT_EQ(tab_chip_label(N::Both, 1, title), (TabChipLabel{"1", "Fix login redirect"}));
  // With no title there is nothing but the number to show, so all three namings give the same
  // label, and Both does not print the 3 twice.
  for (N n : {N::Number, N::Agent, N::Both}) EXPECT_EQ(tab_chip_label(n, 3, std::nullopt), (TabChipLabel{std::nullopt, "3"}));
  // An unknown word such as "title" falls back to Agent, the same as the word "agent" itself.
  for (const char* word : {"agent", "", "title"}) EXPECT_EQ(tab_naming_of(word), N::Agent);
  EXPECT_EQ(tab_naming_of("both"), N::Both);
  EXPECT_EQ(tab_naming_of("number"), N::Number);
}

// Each available provider is followed directly by its own seats, in catalog order. Gemini is
// marked unavailable, so its seat disappears with it even though that seat has an address to show.
TEST(AppSettingsTexts, DefaultAgentsAreTheAvailableProvidersWithTheirSeats) {
  api::AgentOptionsCatalog catalog;
  catalog.providers = {{"claude", "Claude Code", true, {}, {}, std::nullopt, std::nullopt},
                       {"gemini", "Gemini CLI", false, {}, {}, std::nullopt, std::nullopt},
                       {"codex", "Codex", true, {}, {}, std::nullopt, std::nullopt}};
  // This seat has both an address and a label, and the address wins. The next one has only a
  // label, which is used, and the third has neither, so its id stands in.
  api::SeatAccount work{"claude", "claude:work", std::string("dev@example.com"), std::string("Work"), std::nullopt, std::nullopt};
  api::SeatAccount named{"codex", "codex:personal", std::nullopt, std::string("Personal"), std::nullopt, std::nullopt};
  api::SeatAccount bare{"codex", "codex:spare", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  api::SeatAccount orphan{"gemini", "gemini:x", std::string("g@example.com"), std::nullopt, std::nullopt, std::nullopt};
  catalog.seats = {work, named, bare, orphan};
  EXPECT_EQ(default_agent_choices(catalog), (std::vector<AgentChoice>{{"claude", "Claude Code"},
                                                                      {"claude:work", "Claude Code \u00b7 dev@example.com"},
                                                                      {"codex", "Codex"},
                                                                      {"codex:personal", "Codex \u00b7 Personal"},
                                                                      {"codex:spare", "Codex \u00b7 codex:spare"}}));
}

TEST(AppSettingsTexts, OnlyKnownCavemanLevelsAreChosen) {
  api::Preferences p;
  EXPECT_EQ(caveman_choice(p), std::nullopt);
  for (const char* level : {"caveman", "ultracave"}) {
    p.agent_caveman = std::optional<std::string>(level);
    EXPECT_EQ(caveman_choice(p), std::optional<std::string>(level));
  }
  // A stored level outside the known ones reads as no choice at all, the same as when nothing is
  // set.
  p.agent_caveman = std::optional<std::string>("grunt");
  EXPECT_EQ(caveman_choice(p), std::nullopt);
}

TEST(AppSettingsTexts, CapacityFactsMarkWhatSetTheSuggestion) {
  api::MachineCapacity c;
  c.cores = 8;
  // The ull suffix matters: 16 shifted by 30 is 2 to the 34th, too large for a 32-bit int.
  c.total_memory = 16ull << 30;
  // Sizes are divided by 2 to the 30th and shown to at most one decimal, so 9.36 reads "9.4 GB"
  // and an exact 16 reads "16 GB".
  c.available_memory = static_cast<std::uint64_t>(9.36 * (1ull << 30));
  c.suggested_limit = 6;
  c.limited_by = "cpu";
  auto facts = capacity_facts(c);
  EXPECT_EQ(facts, (std::vector<CapacityFact>{{"8", "Cores", true}, {"16 GB", "Memory", false}, {"9.4 GB", "Free now", false}}));
  EXPECT_NE(capacity_explanation(c).find("set by its cores"), std::string::npos);
  // An unrecognised limiter marks none of the facts, yet the explanation still has to name
  // something and falls back to memory.
  c.limited_by = "disk";
  for (const auto& f : capacity_facts(c)) EXPECT_FALSE(f.limiting);
  EXPECT_NE(capacity_explanation(c).find("set by its memory"), std::string::npos);
  c.tight_memory = true;
  // rfind with position 0 can match only at the very start, so this checks how the text begins and
  // leaves its ending free.
  EXPECT_EQ(capacity_explanation(c).rfind("Recommended for this host: 6. This host has less memory", 0), 0u);
}

TEST(AppSettingsTexts, StatusTextsOfTheTools) {
  api::RtkStatus none;
  EXPECT_EQ(rtk_status_texts(none).badge, "Not installed");
  api::RtkStatus rtk;
  rtk.binary = "/usr/bin/rtk";
  EXPECT_EQ(rtk_status_texts(rtk).description,
            "rtk at /usr/bin/rtk; corvex adds its hook to each Claude Code agent it launches. It has not reported any savings on this host yet.");
  // One command takes the singular. The space before the 1 in the search keeps a longer number
  // ending in 1 from matching.
  rtk.stats = api::RtkStats{1.0, 0.0, 0.0};
  EXPECT_NE(rtk_status_texts(rtk).description.find(" 1 command rewritten, "), std::string::npos);
  // The count is rounded to a whole number and grouped in threes, 2500 is shortened to 2.5k, and
  // 70.5 percent rounds up to 71.
  rtk.stats = api::RtkStats{1234567.4, 2500.0, 70.5};
  EXPECT_NE(rtk_status_texts(rtk).description.find("1,234,567 commands rewritten, 2.5k tokens kept out of the context (71% of their output), on this host."),
            std::string::npos)
      << rtk_status_texts(rtk).description;

  api::AgentMemoryStatus m;
  m.server_url = "http://127.0.0.1:8765";
  m.state = "not-running";
  EXPECT_EQ(memory_status_texts(m).description, "Found at ai-memory, but nothing answers at http://127.0.0.1:8765.");
  // The state is compared with its case, so the capitalised word is unknown and gets the same
  // badge as a tool that is absent.
  m.state = "Ready";  // exact words only
  EXPECT_EQ(memory_status_texts(m).badge, "Not installed");
  // The flag decides the wording when there is no host name; a name is used even with the flag
  // false.
  EXPECT_EQ(host_suffix(std::nullopt, true), " on this host");
  EXPECT_EQ(host_suffix(std::nullopt, false), "");
  EXPECT_EQ(host_suffix(std::string("Studio"), false), " on Studio");
}

}  // namespace

#include "theme/gallery.h"
#include "views/settings/app_settings_themes.h"

namespace {

using namespace app_settings;

// Adds up the themes as listed, so one that appears in two groups is counted twice.
std::size_t shown_themes(const GalleryHits& hits) {
  std::size_t n = 0;
  for (const auto& s : hits.sections)
    for (const auto& g : s.groups) n += g.themes.size();
  return n;
}

TEST(ThemeGallery, TheSearchMatchesThemesSectionsAndGroups) {
  const theme::GalleryFile& g = theme::gallery();
  // Counts straight from the gallery data, independent of the search, to give the expected totals.
  // An empty scheme takes in every scheme of the section.
  auto count = [&](std::string_view section, std::string_view scheme) {
    return static_cast<std::size_t>(std::count_if(g.themes.begin(), g.themes.end(), [&](const theme::GalleryTheme& t) {
      return t.section == section && (scheme.empty() || t.scheme == scheme);
    }));
  };
  EXPECT_EQ(shown_themes(search_gallery("")), g.themes.size());
  GalleryHits popular = search_gallery("popular");
  // Stops the test here if nothing was found, since the next line indexes the first section.
  ASSERT_FALSE(popular.sections.empty());
  EXPECT_EQ(popular.sections[0].label, "Popular");
  std::size_t in_popular = 0;
  for (const auto& group : popular.sections[0].groups) in_popular += group.themes.size();
  EXPECT_EQ(in_popular, count("popular", "")) << "the section's label matches all of it";
  EXPECT_FALSE(popular.custom);
  // "dark" is a group's label: every dark theme of both sections.
  GalleryHits dark = search_gallery("dark");
  // Only groups labelled "Dark" are added up, so a theme found in some other group through its own
  // name does not disturb the total.
  std::size_t dark_groups = 0;
  for (const auto& s : dark.sections)
    for (const auto& group : s.groups)
      if (group.label == "Dark") dark_groups += group.themes.size();
  EXPECT_EQ(dark_groups, count("popular", "dark") + count("brands", "dark"));
  // Case and outer spaces are ignored, and the custom entry answers to more than one phrase.
  for (const char* q : {" CUSTOM ", "own colors"}) EXPECT_TRUE(search_gallery(q).custom) << q;
  GalleryHits none = search_gallery("no-such-theme");
  EXPECT_TRUE(none.sections.empty());
  EXPECT_FALSE(none.custom);
}

// Each threshold belongs to the wider layout: 420 already gives two columns and 768 three, while
// one less stays with the narrower one.
TEST(ThemeGallery, ColumnsFollowTheWindowWidth) {
  EXPECT_EQ(gallery_columns(419), 1u);
  EXPECT_EQ(gallery_columns(420), 2u);
  EXPECT_EQ(gallery_columns(767), 2u);
  EXPECT_EQ(gallery_columns(768), 3u);
  // An index beyond the gallery's end gives the name "system" and does not read past the list;
  // index 0 gives the first theme's id.
  EXPECT_EQ(theme_card_name({theme::ThemeMode::Kind::Named, 100000}), "system");
  EXPECT_EQ(theme_card_name({theme::ThemeMode::Kind::Named, 0}), theme::gallery().themes[0].id);
}

}  // namespace
