#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "state/fuzzy.h"
#include "state/palette/ranking.h"
#include "../support/child_process.h"
#include "../support/test_files.h"

using namespace palette_ranking;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kNow = 1'800'000'000'000;
constexpr std::int64_t kDay = 86'400'000;

RankItem action(std::string title, std::vector<std::string> keywords = {}) {
  RankItem i;
  i.id = "page:" + title;
  i.title = std::move(title);
  i.keywords = std::move(keywords);
  return i;
}
RankItem conversation(std::string title, std::uint8_t bucket, std::int64_t time, std::uint8_t in_scope = 1) {
  RankItem i;
  i.id = "conversation:" + title;
  i.title = std::move(title);
  i.kind = ItemKind::Conversation;
  i.bucket = bucket;
  i.time = time;
  i.in_scope = in_scope;
  return i;
}
RankItem of_kind(std::string title, ItemKind kind, std::int64_t time = 0) {
  RankItem i;
  i.id = title;
  i.title = std::move(title);
  i.kind = kind;
  i.time = time;
  return i;
}
std::vector<std::size_t> indices(const std::vector<RankedRow>& rows) {
  std::vector<std::size_t> out;
  for (const auto& r : rows) out.push_back(r.index);
  return out;
}

}  // namespace

TEST(Fuzzy, Score) {
  EXPECT_EQ(fuzzy::score("  ", "anything"), 0.0f);
  EXPECT_FALSE(fuzzy::score("xyz", "New conversation"));
  EXPECT_TRUE(fuzzy::score("ne co", "New conversation"));
  // "ne": n at 0 (run 1, boundary) = 5, e at 1 (run 2) = 4; minus 0.01 per character.
  EXPECT_NEAR(*fuzzy::score("ne", "new"), 9.0f - 0.03f, 1e-5);
  // A gap resets the run and costs 0.2 per skipped character, up to five.
  EXPECT_NEAR(*fuzzy::score("nw", "new"), 5.0f + 2.0f - 0.2f - 0.03f, 1e-5);
  EXPECT_GT(*fuzzy::score("go", "Go to Home"), *fuzzy::score("go", "Big orange"));
  EXPECT_TRUE(fuzzy::score("ÉT", "été"));
}

TEST(Ranking, Prefixes) {
  struct Case {
    const char* q;
    std::optional<ItemKind> kind;
    const char* text;
  } cases[] = {
      {">", ItemKind::Action, ""},       {"@ bob ", ItemKind::Conversation, "bob"},
      {"#12", ItemKind::Issue, "12"},    {"/doc", ItemKind::Document, "doc"},
      {":sp", ItemKind::Space, "sp"},    {"$x", ItemKind::Skill, "x"},
      {"SkIlL: rev ", ItemKind::Skill, "rev"}, {"  plain ", std::nullopt, "plain"},
  };
  for (const auto& c : cases) {
    ParsedQuery p = parse_query(c.q);
    EXPECT_EQ(p.kind, c.kind) << c.q;
    EXPECT_EQ(p.text, c.text) << c.q;
  }
}

TEST(Ranking, KeywordBonuses) {
  RankItem settings = action("Preferences", {"settings", "s"});
  EXPECT_GE(*score_item(settings, "settings"), 1000.0f);  // exact keyword, title does not match
  EXPECT_GE(*score_item(settings, "se"), 500.0f);
  EXPECT_LT(score_item(action("Preferences", {"sx"}), "s").value_or(0), 500.0f);  // one character: no prefix bonus
  EXPECT_GE(*score_item(settings, "S"), 1000.0f);  // but an exact one-letter keyword counts
  RankItem stopped = conversation("Fix build", 3, 0), running = conversation("Fix build", 1, 0);
  EXPECT_NEAR(*score_item(running, "fix") - *score_item(stopped, "fix"), 5.0f, 1e-4);
  RankItem used = action("Home");
  used.uses = 80;
  EXPECT_NEAR(*score_item(used, "home") - *score_item(action("Home"), "home"), 6.0f, 1e-4);
  RankItem detail = action("Zzz");
  detail.detail = "home";
  EXPECT_NEAR(*score_item(detail, "home"), *fuzzy::score("home", "home") - 2.0f, 1e-4);
}

TEST(Ranking, BrowseList) {
  std::vector<RankItem> items = {
      action("Home"),                                   // 0
      conversation("old recent", 2, kNow - 8 * kDay),   // 1: older than a week
      conversation("running", 1, kNow - 1000),          // 2
      conversation("needs", 0, kNow - 5000),            // 3
      conversation("stopped", 3, kNow),                 // 4
      action("Issues"),                                 // 5
      of_kind("space", ItemKind::Space),                // 6
      conversation("other ws", 0, kNow, 0),             // 7: another workspace
  };
  for (int i = 0; i < 7; ++i) items.push_back(of_kind("issue" + std::to_string(i), ItemKind::Issue, i));
  items[10].closed = 1;
  auto rows = rank(items, "   ", false, kNow);
  EXPECT_EQ(indices(rows), (std::vector<std::size_t>{3, 2, 0, 5, 14, 13, 12, 11, 9}));
  EXPECT_EQ(rows[0].section, "Needs you");
  EXPECT_EQ(rows[1].section, "Running");
  EXPECT_EQ(rows[2].section, "Actions");
  EXPECT_EQ(rows[4].section, "Issues");
  EXPECT_EQ(rank(items, "", false, kNow, true)[4].section, "Requests");

  // All workspaces brings in the other workspace's conversation.
  EXPECT_EQ(rank(items, "", true, kNow)[0].index, 7u);  // the newest of bucket 0
  EXPECT_EQ(rank(items, "", true, kNow)[1].index, 3u);

  // ">" lists every action in item order; typing still finds the old and the stopped ones.
  auto acts = rank(items, ">", false, kNow);
  EXPECT_EQ(indices(acts), (std::vector<std::size_t>{0, 5}));
  EXPECT_EQ(acts[0].section, "Actions");
  auto found = rank(items, "old", false, kNow);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].index, 1u);
  EXPECT_TRUE(found[0].section.empty());
  EXPECT_EQ(rank(items, "@stopped", false, kNow).size(), 1u);
  EXPECT_EQ(rank(items, ":", false, kNow)[0].section, "New conversation in…");
}

TEST(Ranking, CapAndTies) {
  std::vector<RankItem> items;
  for (int i = 0; i < 60; ++i) items.push_back(of_kind("Same title", ItemKind::Document, i));
  auto rows = rank(items, "same", false, kNow);
  ASSERT_EQ(rows.size(), 50u);
  EXPECT_EQ(rows[0].index, 59u);  // equal scores: newest first
  EXPECT_EQ(rank(items, "", false, kNow).size(), 5u);
}

TEST(Frecency, Weights) {
  EXPECT_EQ(frecency({}, kNow), 0u);
  EXPECT_EQ(frecency({kNow + 1000}, kNow), 8u);  // the future weighs like the last hour
  EXPECT_EQ(frecency({kNow - 2 * 3'600'000, kNow - 2 * kDay, kNow - 10 * kDay, kNow - 40 * kDay}, kNow), 4u + 2 + 1 + 0);
  std::vector<std::int64_t> many(12, kNow);
  EXPECT_EQ(frecency(many, kNow), 80u);
}

// A use as choosing a palette row records it: in memory at once, then merged into the file.
static void choose_row(std::string_view id, std::int64_t now) {
  palette::note_use(id, now);
  palette::write_usage();
}

TEST(Usage, RecordAndFile) {
  fs::path dir = fs::temp_directory_path() / ("corvex-usage-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::path file = dir / "x.palette.json";

  palette::load_usage(file);  // missing folder: empty map, and writes fail silently
  choose_row("nav.home", kNow);
  EXPECT_EQ(palette::frecency_of("nav.home", kNow), 8u);
  EXPECT_FALSE(fs::exists(dir));

  fs::create_directories(dir);
  for (int i = 1; i <= 11; ++i) choose_row("a", i);
  auto snap = palette::usage_snapshot();
  EXPECT_EQ(snap.at("a").size(), 10u);
  EXPECT_EQ(snap.at("a").front(), 2);
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, R"({"a":[2,3,4,5,6,7,8,9,10,11],"nav.home":[1800000000000]})");
  EXPECT_FALSE(fs::exists(dir / "x.palette.json.tmp"));

  palette::load_usage(file);
  EXPECT_EQ(palette::usage_snapshot().at("a").back(), 11);
  EXPECT_EQ(palette::frecency_of("missing", kNow), 0u);
  std::ofstream(file) << "not json";
  palette::load_usage(file);
  EXPECT_TRUE(palette::usage_snapshot().empty());
  fs::remove_all(dir);
}

// A second process of the program records uses too: neither erases the other's, and a command
// both used keeps the uses of both.
TEST(Usage, TwoProcessesKeepEachOthersUses) {
  TempFolder dir("usage-two");
  fs::path file = dir / "x.palette.json";
  palette::load_usage(file);  // both start on the missing file
  pid_t other = start_child([&] {
    palette::load_usage(file);
    choose_row("nav.issues", 5);
    choose_row("nav.home", 7);
    return true;
  });
  ASSERT_TRUE(child_succeeded(other));
  choose_row("nav.home", 9);
  palette::load_usage(file);  // the next start
  EXPECT_EQ(palette::usage_snapshot(), (palette::UsageMap{{"nav.home", {7, 9}}, {"nav.issues", {5}}})) << read_text(file);
}

// With more matches than rows shown, the rows are the first ones of the whole order: by score,
// then bucket, then newest, then item order (ties included, as many titles score alike).
TEST(Ranking, ManyMatchesShowTheFirstRowsOfTheWholeOrder) {
  std::vector<RankItem> items;
  for (int i = 0; i < 300; ++i) {
    auto c = conversation("task " + std::to_string(i % 40) + (i % 3 ? " fix" : " refactor"), std::uint8_t(i % 4),
                          kNow - (i % 7) * kDay);
    c.uses = std::uint32_t(i % 5);
    if (i % 11 == 0) c.detail = "fix notes";
    items.push_back(c);
  }
  for (int i = 0; i < 80; ++i) items.push_back(of_kind("issue " + std::to_string(i), ItemKind::Issue, i % 9));
  for (std::string_view query : {"fix", "ta 1", "@task", "#", "", "is 7"}) {
    ParsedQuery pq = parse_query(query);
    std::vector<std::size_t> whole;
    for (std::size_t i = 0; i < items.size(); ++i)
      if ((!pq.kind || items[i].kind == *pq.kind) && (pq.text.empty() || score_item(items[i], pq.text))) whole.push_back(i);
    if (pq.text.empty() && !pq.kind) continue;  // the browse list has sections of its own (above)
    std::stable_sort(whole.begin(), whole.end(), [&](std::size_t a, std::size_t b) {
      if (!pq.text.empty()) {
        float sa = *score_item(items[a], pq.text), sb = *score_item(items[b], pq.text);
        if (sa != sb) return sa > sb;
      }
      return browse_order(items[a], a, items[b], b);
    });
    whole.resize(std::min(whole.size(), kMaxRows));
    EXPECT_EQ(indices(rank(items, query, true, kNow)), whole) << query;
    EXPECT_EQ(indices(rank(items, ready_items(items), query, true, kNow)), whole) << query;
  }
}
